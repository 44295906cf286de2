// The page of skarvolin-web: a game against the engine or an analysis, on a tree
// of moves. This module draws the state (state.js) and wires the page's
// controls to the transitions; the others: search.js (the engine's searches),
// input.js (moves and premoves), settings.js, pgnfen.js (PGN and FEN), game.js
// (the game's flow), server.js (the engine's server), clock.js, tree.js (the
// moves), view.js (drawing), pgn.js, sound.js, storage.js and helpers.js (pure
// functions).
import {COLOR} from "./vendor/cm-chessboard/src/Chessboard.js"
import {START, material} from "./helpers.js"
import * as clocks from "./clock.js"
import {pathTo, lineEnd, mainLine, plyOf} from "./tree.js"
import {other, positionEnd} from "./game.js"
import {loadOpenings, openingOf} from "./opening.js"
import * as view from "./view.js"
import {chessAt, continueGame, goTo, leave, newGame, offerDraw, resign, restoreGame, reviewGame, setAnalysis, sound, state, takeBack, tick, tip} from "./state.js"
import {analyseShown, engine} from "./search.js"
import {board, boardWorks, cancelPremove, keepReleases, whenBoardIdle} from "./input.js"
import {SETTING_IDS, SWITCH_IDS, applyThemes, fillLevels, persistSettings, restoreSettings} from "./settings.js"
import {copy, currentPgn, exportPgn, importPgn, setupFen} from "./pgnfen.js"

const $ = view.$

// A yes or no from the person, in the page's own dialog (Escape says no).
export function ask(text) {
    const dialog = $("confirm")
    $("confirm-text").textContent = text
    return new Promise((resolve) => {
        const answer = (yes) => {
            if (dialog.open) dialog.close()
            resolve(yes)
        }
        $("confirm-yes").onclick = () => answer(true)
        $("confirm-no").onclick = () => answer(false)
        dialog.oncancel = () => answer(false)
        dialog.showModal()
    })
}

export function drawClocks() {
    const c = state.clock
    const tag = {w: state.headers.White, b: state.headers.Black}
    const taken = material(state.shown.fen)
    const row = (id, side) => {
        const name = state.mode === "idle" || !c ? tag[side] || "" : side === state.person ? "You" : engine.name
        return [id, side, name, c ? clocks.remaining(c, side) : null, !!(c && c.running === side && state.mode === "play"),
            !!(c && c.flagged === side), taken[side]]
    }
    view.drawClocks([row("clock-bottom", state.orientation), row("clock-top", other(state.orientation))])
}

// The board turns one change at a time: cm-chessboard drops a turn asked for
// while another is under way.
let turning = Promise.resolve()
export function orient(color) {
    state.orientation = color
    drawClocks()
    drawThinking()
    turning = turning.then(() => (board.getOrientation() === state.orientation ? null : board.setOrientation(state.orientation)))
    boardWorks(turning)
    return turning
}

export const thinkingShown = () => state.mode !== "play" || $("show-thinking").checked

export function drawThinking() {
    const shown = thinkingShown()
    document.body.dataset.thinking = shown ? "shown" : "hidden"
    view.drawThinking(shown ? state.info : {}, shown ? state.lines : [], state.search ? state.search.fen : START)
    const bar = shown ? state.bar : null
    view.drawBar(bar ? bar.cp : null, bar ? bar.text : "", state.orientation === "b")
    drawPlot()
}

// ---- Drawing ------------------------------------------------------------------

export function drawPlot() {
    const nodes = [state.tree.root, ...mainLine(state.tree)]
    view.drawPlot($("plot"), thinkingShown() ? nodes : nodes.map(() => ({score: null})), plyOf(state.shown))
}

export function drawMarks() {
    const best = state.mode === "analyse" && state.lines[0] && state.search.node === state.shown ? state.lines[0].pv[0] : null
    view.drawMarks(board, state.shown, chessAt(state.shown), best, state.premove)
}

function statusText(chess) {
    if (state.mode === "play") {
        if (state.shown !== tip()) return "Looking back: go to the last move to play on."
        return chess.turn() === state.person ? "Your move." : `${engine.name} is thinking…`
    }
    if (state.mode === "analyse") {
        const end = chess.moves().length === 0 ? positionEnd(chess) : null
        return end ? `${end[1]} No move to analyse here.` : "Analysing the position shown…"
    }
    return null
}

// The opening of the position shown, once the book has come.
function showOpening() {
    const fens = [state.tree.root, ...pathTo(state.shown)].map((n) => n.fen)
    loadOpenings().then((index) => {
        const found = openingOf(index, fens)
        $("opening").textContent = found ? `${found.eco} ${found.name}` : ""
    })
}

// animate: the one move just played slides; anything else is shown at once, so
// the board never lags behind a queue of animations.
export function render(animate = false) {
    const chess = chessAt(state.shown)
    board.setPosition(chess.fen(), animate)
    boardWorks()
    drawMarks()
    view.drawMoves($("moves"), state.tree, state.shown, (node) => whenBoardIdle(() => goTo(node)))
    showOpening()
    drawPlot()
    drawClocks()
    $("fen").value = chess.fen()
    const status = statusText(chess)
    if (status !== null) $("status").textContent = status
    $("note").textContent = state.note
    drawThinking()
    view.drawReview(state.review, state.reviewed)
    const playing = state.mode === "play"
    $("takeback").disabled = state.mode === "over" || (!state.shown.children.length && !state.shown.parent)
    $("resign").disabled = !playing
    $("draw").disabled = !playing
    $("analyse").disabled = playing || state.mode === "analyse" || !!state.review
    $("review-game").disabled = playing || !!state.review || !mainLine(state.tree).length
    $("stop").disabled = state.mode !== "analyse"
    $("play-here").disabled = playing
    document.body.dataset.mode = state.mode
}

export function drawReview() {
    view.drawReview(state.review, state.reviewed)
    drawPlot()
}

function keys(e) {
    if (e.target.closest("input, textarea, select, #confirm")) return
    const moves = {
        ArrowLeft: () => state.shown.parent,
        ArrowRight: () => state.shown.children[0],
        Home: () => state.tree.root,
        ArrowUp: () => state.tree.root,
        End: () => lineEnd(state.shown),
        ArrowDown: () => lineEnd(state.shown),
    }
    if (!moves[e.key]) return
    e.preventDefault()
    whenBoardIdle(() => goTo(moves[e.key]()))
}

function wire() {
    const on = (id, handler) => ($(id).onclick = (e) => whenBoardIdle(() => handler(e)))
    on("new", () => newGame(false))
    on("play-here", () => newGame(true))
    on("takeback", takeBack)
    on("resign", resign)
    on("draw", offerDraw)
    on("flip", () => orient(state.orientation === COLOR.white ? COLOR.black : COLOR.white))
    on("analyse", () => setAnalysis(true))
    on("stop", () => setAnalysis(false, "Analysis stopped."))
    on("first", () => goTo(state.tree.root))
    on("previous", () => goTo(state.shown.parent))
    on("next", () => goTo(state.shown.children[0]))
    on("last", () => goTo(lineEnd(state.shown)))
    on("export", exportPgn)
    on("import", importPgn)
    on("setup", setupFen)
    on("copy-fen", () => copy(state.shown.fen, "FEN"))
    on("copy-pgn", () => copy(currentPgn(), "PGN"))
    $("plot").onclick = (e) => {
        const ply = view.plotPly($("plot"), e)
        whenBoardIdle(() => {
            const line = [state.tree.root, ...mainLine(state.tree)]
            goTo(line[Math.max(0, Math.min(line.length - 1, ply))])
        })
    }
    for (const id of [...SETTING_IDS, ...SWITCH_IDS]) $(id).addEventListener("change", persistSettings)
    $("show-thinking").addEventListener("change", drawThinking)
    for (const id of ["theme", "board-theme"]) $(id).addEventListener("change", applyThemes)
    // The board's size as the person leaves it after dragging its corner.
    let sized = $("board-side").style.width
    new ResizeObserver(() => {
        if ($("board-side").style.width === sized) return
        sized = $("board-side").style.width
        persistSettings()
    }).observe($("board-side"))
    $("fit-board").onclick = () => ($("board-side").style.width = "")
    // The end of a game: the same again with the colours swapped, or its review.
    on("rematch", () => {
        $("colour").value = other(state.person)
        persistSettings()
        newGame(false)
    })
    on("review", reviewGame)
    on("review-game", reviewGame)
    on("result-close", view.hideResult)
    // A choice made, a list gives the keys back to the game.
    for (const select of document.querySelectorAll("select")) select.addEventListener("change", () => select.blur())
    $("time-control").addEventListener("change", () => ($("custom").hidden = $("time-control").value !== "custom"))
    $("lines-count").addEventListener("change", () => state.mode === "analyse" && analyseShown())
    $("mute").addEventListener("change", () => {
        sound.muted = $("mute").checked
        persistSettings()
    })
    document.addEventListener("keydown", keys)
    // Before the board's own listeners: a press that starts another premove
    // ends the old one first.
    for (const type of ["mousedown", "touchstart", "contextmenu"]) board.context.addEventListener(type, cancelPremove, true)
    for (const type of ["mouseup", "touchend", "touchcancel", "contextmenu"]) window.addEventListener(type, keepReleases, true)
    window.addEventListener("pagehide", () => {
        leave()
        engine.closeOnLeave()
    })
    // A game in progress is not left by accident.
    window.addEventListener("beforeunload", (e) => {
        if (state.mode !== "play") return
        e.preventDefault()
        e.returnValue = ""
    })
}

const engineSays = document.createElement("p")
engineSays.id = "engine-says"
$("analysis").append(engineSays)
fillLevels()
restoreSettings()
restoreGame()
wire()
setInterval(tick, 100)

// What the tests read (never write): the state as plain data.
window.skarvolinState = () => {
    const line = pathTo(lineEnd(state.shown))
    return {
        mode: state.mode,
        person: state.person,
        orientation: state.orientation,
        elo: state.elo,
        startFen: state.tree.startFen,
        fen: state.shown.fen,
        moves: line.map((n) => n.move.lan),
        view: plyOf(state.shown),
        result: state.result,
        clock: state.clock ? {w: clocks.remaining(state.clock, "w"), b: clocks.remaining(state.clock, "b"),
            running: state.clock.running} : null,
        thinking: state.tag !== 0,
        reviewing: !!state.review,
        infoCount: state.infoCount,
        lines: state.lines.filter((l) => l).length,
        scores: [state.tree.root, ...mainLine(state.tree)].map((n) => n.score),
        engineAlive: engine.alive,
        status: $("status").textContent,
        note: state.note,
    }
}

orient(state.orientation)
render()
continueGame().then(() => engine.ensure())
