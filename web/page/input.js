// The person's moves on the board: by drag or click, premoves while the engine
// thinks, and the queue that holds the page's actions while the board works.
import {Chess, movesTo, targetsFrom} from "./rules.js"
import {INPUT_EVENT_TYPE} from "./vendor/cm-chessboard/src/Chessboard.js"
import {MARKER_TYPE} from "./vendor/cm-chessboard/src/extensions/markers/Markers.js"
import {PROMOTION_DIALOG_RESULT_TYPE} from "./vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js"
import {play} from "./tree.js"
import * as view from "./view.js"
import {loadSettings} from "./storage.js"
import {chessAt, makeMove, personMoved, state, tip} from "./state.js"
import {drawMarks, render} from "./app.js"

const $ = view.$

// ---- The board's input --------------------------------------------------------

export function mayMove() {
    if (state.mode === "play") return state.shown === tip() && chessAt(state.shown).turn() === state.person && state.tag === 0
    return true
}

// ---- Premoves -------------------------------------------------------------------

// A move made while the engine thinks is kept (its squares framed) and played
// as soon as the engine has moved, if it is legal then; a press on the board
// or a right click cancels it. Its targets: the person's moves as if it were
// their turn in the position at the game's end.
export const premoving = () => state.mode === "play" && state.shown === tip() && chessAt(tip()).turn() !== state.person

export function premovePosition() {
    const fields = tip().fen.split(" ")
    fields[1] = state.person
    fields[3] = "-"
    try {
        return new Chess(fields.join(" "))
    } catch (e) {
        return null // no position with the person to move (their king could be taken)
    }
}

export function cancelPremove() {
    if (!state.premove) return
    state.premove = null
    drawMarks()
}

export function playPremove() {
    const wanted = state.premove
    state.premove = null
    drawMarks()
    if (!wanted || state.mode !== "play" || chessAt(tip()).turn() !== state.person) return
    const move = chessAt(tip()).moves({verbose: true}).find((m) => m.from === wanted.from && m.to === wanted.to &&
        (!m.promotion || m.promotion === wanted.promotion))
    // After the engine's move has slid in.
    if (move) whenBoardIdle(() => state.shown === tip() && mayMove() && makeMove(play(tip(), move), true))
}

export function onInput(event) {
    switch (event.type) {
        case INPUT_EVENT_TYPE.moveInputStarted: {
            const chess = premoving() ? premovePosition() : mayMove() ? chessAt(state.shown) : null
            const targets = chess ? targetsFrom(chess, event.squareFrom) : []
            for (const square of targets) board.addMarker(MARKER_TYPE.dot, square)
            return targets.length > 0
        }
        case INPUT_EVENT_TYPE.validateMoveInput: {
            board.removeMarkers(MARKER_TYPE.dot)
            if (premoving()) {
                const position = premovePosition()
                const move = position && movesTo(position, event.squareFrom, event.squareTo)[0]
                if (move) state.premove = {from: move.from, to: move.to, promotion: move.promotion ? "q" : undefined}
                drawMarks()
                return false // the piece goes back until the premove is played
            }
            const chess = chessAt(state.shown)
            const candidates = movesTo(chess, event.squareFrom, event.squareTo)
            if (candidates.length === 0) return false
            if (candidates[0].promotion) {
                boardWorks()
                board.showPromotionDialog(event.squareTo, chess.turn(), (result) => {
                    if (result.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected) {
                        const move = candidates.find((m) => m.promotion === result.piece.charAt(1))
                        if (move && mayMove()) personMoved(move)
                    }
                    render()
                })
                return true
            }
            // The board moves the piece itself once this answer is given: the new
            // position is drawn after that, or the board finds its piece gone.
            queueMicrotask(() => personMoved(candidates[0]))
            boardWorks()
            return true
        }
        case INPUT_EVENT_TYPE.moveInputCanceled:
        case INPUT_EVENT_TYPE.moveInputFinished:
            board.removeMarkers(MARKER_TYPE.dot)
            return true
    }
    return true
}

// ---- The board's own work -----------------------------------------------------

// cm-chessboard ends a move it has accepted by itself: it slides the piece (a
// move by clicks) or puts it down a frame later (a drag), and listens to the
// whole window's mouse-ups until then. A release outside its squares meanwhile
// makes it cancel and redraw the pieces under its own slide, which then finds
// them gone. So while the board works (a move it accepted, a position or a turn
// the page asked for), the releases outside its squares are kept from it, and
// the page's clicks and keys wait until it is done, in their order. The move
// input that a kept release would have ended is ended then, with nothing sliding.
export let boardWork = null // while the board works: the promise of its end
export let releaseKept = false
export const waiting = [] // the actions held back, oldest first

// Called once the board has been given work (or, from the move input's
// validator, is about to be): the board's queue answers a change to the
// position it already shows once everything queued before has been drawn, and
// the board's own ends of its moves run before the next task.
export function boardWorks(alsoAwait = null) {
    const work = (async () => {
        await null
        await Promise.all([board.setPosition(board.getPosition()), alsoAwait])
        await new Promise((resolve) => setTimeout(resolve))
    })()
    boardWork = work
    work.then(() => {
        if (boardWork !== work) return
        boardWork = null
        if (releaseKept) {
            releaseKept = false
            board.cancelMoveInput()
        }
        while (waiting.length && !boardWork) waiting.shift()()
    })
}

// action now, or once the board is done and the actions held before it have run.
export function whenBoardIdle(action) {
    if (boardWork || waiting.length) waiting.push(action)
    else action()
}

// The releases the board would take for a move out of the board, and a right
// click on it (which cancels a move input too), while the board works.
export function keepReleases(e) {
    if (!boardWork) return
    if (e.type === "contextmenu") {
        if (!$("board").contains(e.target)) return
        e.preventDefault()
    } else {
        const touch = e.changedTouches && e.changedTouches[0]
        const target = touch ? document.elementFromPoint(touch.clientX, touch.clientY) : e.target
        if (target && target.getAttribute && target.getAttribute("data-square")) return
    }
    e.stopPropagation()
    releaseKept = true
}

// The board, its input taken by onInput, in the piece set last chosen.
export const board = view.createBoard(onInput, loadSettings()["piece-set"])
