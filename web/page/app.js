// The page of skarvolin-web: a game against the engine or an analysis, on a tree
// of moves. This module holds the page's one state, changed only by its
// transitions (a new game, a move, the end of a game, analysis on or off...),
// each of which ends saved and drawn; it wires the others: game.js (the game's
// flow), server.js (the engine), clock.js, tree.js (the moves), view.js
// (drawing), pgn.js, sound.js, storage.js and helpers.js (pure functions).
import {Chess, validateFen} from "./vendor/chess.js/chess.js"
import {COLOR, INPUT_EVENT_TYPE} from "./vendor/cm-chessboard/src/Chessboard.js"
import {MARKER_TYPE} from "./vendor/cm-chessboard/src/extensions/markers/Markers.js"
import {PROMOTION_DIALOG_RESULT_TYPE} from "./vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js"
import {START, LEVELS, levelLabel, material, scoreText, thinkingTime, timeControl, whiteCp} from "./helpers.js"
import * as clocks from "./clock.js"
import {newTree, play, pathTo, lineEnd, mainLine, plyOf, cut, toData, fromData} from "./tree.js"
import {other, positionEnd, endAfter, flagEnd, resignation, drawTaken, takeBackCut, markReview} from "./game.js"
import {pgnText, readPgn} from "./pgn.js"
import {loadOpenings, openingOf} from "./opening.js"
import {makeEngine} from "./server.js"
import {makeSound, moveSound} from "./sound.js"
import {loadSettings, saveSettings, loadGame, saveGame} from "./storage.js"
import * as view from "./view.js"

const $ = view.$

const state = {
    tree: newTree(START),
    shown: null, // the node on the board
    mode: "idle", // idle | play | analyse | over
    person: "w",
    orientation: "w", // the side at the bottom, as last asked for
    elo: 0, // the engine's level in the game (0: full strength)
    timeControl: "",
    clock: null, // see clock.js
    result: "*",
    headers: {}, // the tags of an imported game, kept through Export PGN
    note: "", // a word on the last thing done (a draw declined), until the next move
    tag: 0, // the number of the search whose events are shown; 0 for none
    nextTag: 1,
    search: null, // {purpose: "play" | "analyse", node, fen}
    lines: [], // the search's MultiPV lines shown, {score, pv}: always one whole iteration's
    pending: [], // the lines of the iteration being reported, shown once all have come
    info: {}, // the search's last depth, seldepth, nodes and nps
    bar: null, // {cp, text}: the evaluation bar's score, White's, and its text
    premove: null, // the person's move made while the engine thinks: {from, to, promotion}
    review: null, // while the game is reviewed: {done, total} positions
    reviewed: null, // the last review's figures per side (game.js's markReview)
    engineScore: null, // the engine's own score in its last game search
    infoCount: 0,
}
state.shown = state.tree.root

const sound = makeSound()
const engine = makeEngine({
    onEvent,
    onStopped: engineStopped,
    onName: (text) => ($("engine-name").textContent = text),
    say: showMessage,
})

// The node at the end of the game: a game's moves always go there.
const tip = () => lineEnd(state.tree.root)
const chessAt = (node) => new Chess(node.fen)

function showMessage(text) {
    const box = $("message")
    box.textContent = text
    box.hidden = !text
}

// ---- Searches -----------------------------------------------------------------

// Starts a search of the engine; the events of any earlier search are ignored from now on.
async function startSearch(purpose, of = null) {
    if (!(await engine.ensure())) return false
    const tag = state.nextTag++
    const node = of || (purpose === "play" ? tip() : state.shown)
    state.tag = tag
    state.search = {purpose, node, fen: node.fen, started: Date.now(), left: 0, done: false, wanted: 1}
    state.lines = []
    state.pending = []
    const body = {
        id: tag,
        fen: state.tree.startFen === START ? "" : state.tree.startFen,
        moves: pathTo(node).map((n) => n.move.lan),
        mode: purpose === "play" ? "play" : "analyse",
    }
    if (purpose === "play") {
        const c = state.clock
        const ms = (side) => Math.max(0, Math.round(clocks.remaining(c, side)))
        body.clock = {wtime: ms("w"), btime: ms("b"), winc: c.inc, binc: c.inc}
        state.search.left = ms(chessAt(node).turn())
        body.elo = state.elo
    } else {
        body.elo = 0
        body.lines = purpose === "review" ? 1 : Number($("lines-count").value)
        // The engine reports as many lines as there are moves, if fewer.
        state.search.wanted = Math.max(1, Math.min(body.lines, chessAt(node).moves().length))
    }
    const answer = await engine.command("search", body)
    // No answer at all (status 0) is the server gone or the page being left:
    // the event stream's loss says which, and the game is kept as it is.
    if (!answer.ok && answer.status !== 0 && state.tag === tag) {
        state.tag = 0
        if (purpose === "play" && engine.alive) finishGame(["*", "Game interrupted: the engine refused the position."])
        if (purpose === "analyse") setAnalysis(false)
        if (purpose === "review") state.review = null
        render()
        return false
    }
    return true
}

async function stopSearch() {
    const had = state.tag
    state.tag = 0
    // A search that has answered (its move held back for a person's time) has nothing to stop.
    if (had && !state.search.done && engine.game && engine.alive) await engine.command("stop")
}

function onEvent(event) {
    switch (event.type) {
        case "info":
            if (event.search === state.tag) onInfo(event)
            break
        case "bestmove":
            if (event.search === state.tag) onBestmove(event.move)
            break
        case "message":
            $("engine-says").textContent = `Engine says: ${event.text}`
            break
        case "engine-died":
            showMessage(event.text)
            engine.alive = false
            engineStopped()
            break
    }
}

function engineStopped() {
    state.tag = 0
    if (state.mode === "play") finishGame(["*", "Game interrupted: the engine has stopped."])
    if (state.mode === "analyse") setAnalysis(false)
    $("engine-name").textContent = "the engine has stopped"
    render()
}

function onInfo(info) {
    state.infoCount++
    for (const key of ["depth", "seldepth", "nodes", "nps"]) if (info[key] !== undefined) state.info[key] = info[key]
    if (info.score && info.pv && info.pv.length) {
        const {purpose, node, fen} = state.search
        // The lines of an iteration come one report each, the first line first.
        // Shown only once they have all come: a line of the new iteration beside
        // one of the last may start with the same move.
        const multipv = info.multipv || 1
        if (multipv === 1) state.pending = []
        state.pending[multipv - 1] = {score: info.score, pv: info.pv}
        if (state.pending.filter((l) => l).length >= state.search.wanted) state.lines = state.pending.slice()
        if (multipv === 1) {
            state.info.score = scoreText(info.score, fen)
            if (purpose === "play") state.engineScore = info.score
            if (purpose === "review" && !info.score.bound) node.best = info.pv
            const cp = whiteCp(info.score, fen)
            if (cp !== null) {
                node.score = cp
                state.bar = {cp, text: state.info.score}
            }
        }
    }
    drawThinking()
    if (state.search.purpose === "analyse") drawMarks()
}

function onBestmove(uci) {
    const search = state.search
    search.done = true
    if (search.purpose !== "play" || state.mode !== "play") {
        state.tag = 0
        return
    }
    // Below full strength, the move comes when a person's would, the clock running.
    const wait = $("human-time").checked && state.elo ? thinkingTime(search.fen, search.left, state.clock.inc) -
        (Date.now() - search.started) : 0
    const tag = state.tag
    if (wait > 0) setTimeout(() => state.tag === tag && state.mode === "play" && playEngineMove(uci), wait)
    else playEngineMove(uci)
}

function playEngineMove(uci) {
    state.tag = 0
    const child = play(tip(), uci)
    if (!child) return finishGame(["*", `Game interrupted: the engine answered ${uci}, which is no legal move here.`])
    makeMove(child, true)
    playPremove()
}

// ---- Transitions ----------------------------------------------------------------

// Every change of the game's state goes through one of these: a new game, a
// move, the end of a game, analysis on or off, a game or position from outside,
// a take-back, a look at another position. Each ends in settle: the state
// saved, then drawn. The rules of the game's flow are game.js's.

function settle(animate = false) {
    persist()
    render(animate)
}

// A new game: the person's side, the level and the clock as chosen, from fen.
function startGame(fen, {person, elo, control}) {
    view.hideResult()
    state.premove = null
    state.review = null
    state.reviewed = null
    Object.assign(state, {mode: "play", person, elo, timeControl: control.text, tree: newTree(fen), result: "*",
        headers: {}, note: "", engineScore: null, bar: null, clock: clocks.makeClock(control.base, control.inc)})
    state.shown = state.tree.root
    clearPgnBox()
    showMessage("")
    clearThinking()
    orient(person)
    const turn = new Chess(fen).turn()
    clocks.start(state.clock, turn)
    if (turn !== person) startSearch("play")
    settle()
}

// A move, the person's or the engine's, to the node child: in a game its
// clock and its end, in analysis the search of the new position.
function makeMove(child, animate = false) {
    state.shown = child
    state.note = ""
    sound.play(moveSound(child.move))
    if (state.mode === "over") state.mode = "idle" // a finished game explored: its moves, not a game
    if (state.mode === "play") {
        clocks.afterMove(state.clock, child.move.color)
        const end = endAfter(state.tree, child)
        if (end) return finishGame(end)
        if (chessAt(child).turn() !== state.person) startSearch("play")
    } else if (state.mode === "analyse") {
        analyseShown()
    }
    settle(animate)
}

// The end of a game: [result, text]; flagged, the side whose flag fell.
function finishGame([result, text], flagged = null) {
    clocks.stop(state.clock)
    if (flagged && state.clock) state.clock.flagged = flagged
    if (state.tag) stopSearch()
    const wasGame = state.mode === "play"
    state.premove = null
    state.mode = "over"
    state.result = result
    $("status").textContent = text
    sound.play("end")
    settle()
    if (wasGame) view.showResult(result, text)
}

// Analysis on (of the position shown, and of each one shown after it) or off.
async function setAnalysis(on, status = "") {
    if (on === (state.mode === "analyse") || state.mode === "play") return
    state.mode = on ? "analyse" : "idle"
    if (status) $("status").textContent = status
    const searched = on ? analyseShown() : stopSearch()
    settle()
    if (!(await searched) && on) render()
}

// A game or a position from outside replaces the tree; no game runs then.
async function loadTree(tree, shown, text, result = "*", headers = {}) {
    view.hideResult()
    state.premove = null
    state.review = null
    state.reviewed = null
    await stopSearch()
    clocks.stop(state.clock)
    Object.assign(state, {clock: null, timeControl: "", headers, tree, shown, result, mode: "idle", bar: null})
    showMessage("")
    clearThinking()
    $("status").textContent = text
    settle()
}

// Take back: in a game the person's last move (the engine's reply with it);
// otherwise the last move of the line shown. A finished game stays as it ended.
function takeBack() {
    if (state.mode === "over") return
    state.premove = null
    if (state.mode === "play") {
        const first = takeBackCut(state.tree, state.person)
        if (!first) {
            showMessage("There is no move of yours to take back.")
            return
        }
        stopSearch()
        state.shown = first.parent
        cut(first)
        clocks.start(state.clock, state.person)
    } else {
        const end = lineEnd(state.shown)
        if (!end.parent) return
        state.shown = end.parent
        cut(end)
        if (state.mode === "analyse") analyseShown()
    }
    clearThinking()
    settle()
}

// Another position of the tree shown; in analysis, searched.
function goTo(node) {
    if (!node || node === state.shown) return
    state.shown = node
    view.clearAnnotations(board)
    if (state.mode === "analyse") analyseShown()
    settle()
}

// The review of the game, in one pass: each position of its main line searched
// for the budget chosen, shown as it goes (the plot fills in), then each move
// classed and marked (game.js) and each side's accuracy shown.
async function reviewGame() {
    if (state.mode === "play" || state.review) return
    view.hideResult()
    await setAnalysis(false)
    const nodes = [state.tree.root, ...mainLine(state.tree)]
    const budget = Number($("review-time").value) * 1000
    state.review = {done: 0, total: nodes.length}
    state.reviewed = null
    settle()
    for (const node of nodes) {
        if (!state.review) return // a new game or position ended it
        node.best = null
        const chess = chessAt(node)
        if (chess.moves().length === 0) {
            node.score = chess.isCheckmate() ? (chess.turn() === "w" ? -1000 : 1000) : 0
        } else if (await startSearch("review", node)) {
            const tag = state.tag
            await new Promise((resolve) => setTimeout(resolve, budget))
            if (state.tag === tag) await stopSearch() // unless something else took the engine meanwhile
        }
        state.review.done++
        drawReview()
    }
    state.reviewed = markReview(state.tree)
    state.review = null
    $("status").textContent = "Game reviewed: the marks and the better lines are in the moves and the PGN."
    settle()
}

function drawReview() {
    view.drawReview(state.review, state.reviewed)
    drawPlot()
}

// ---- The person's game actions ------------------------------------------------

// The person's move on the board: in a game at its end; otherwise from the
// position shown, a new move there starting a variation.
function personMoved(move) {
    const child = play(state.mode === "play" ? tip() : state.shown, move)
    if (child) makeMove(child)
}

function chosenTimeControl() {
    const value = $("time-control").value
    if (value !== "custom") return timeControl(...value.split("+"))
    return timeControl(Number($("custom-base").value) * 60, $("custom-inc").value)
}

// A yes or no from the person, in the page's own dialog (Escape says no).
function ask(text) {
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

// New game (from the start) or Play from here (from the position shown), once
// the engine has a new game; a game in progress is given up only if the person says so.
async function newGame(fromShown, retried = false) {
    if (!retried && state.mode === "play" && !(await ask("Abandon the game in progress for a new one?"))) return
    const fen = fromShown ? state.shown.fen : START
    if (positionEnd(new Chess(fen))) {
        showMessage("The game is already over in that position.")
        return
    }
    const control = chosenTimeControl()
    if (!control) {
        showMessage("Bad time control: minutes above 0 (up to 180), increment from 0 to 600 seconds.")
        return
    }
    await stopSearch()
    if (!(await engine.ensure())) return
    const answer = await engine.command("new")
    if (!answer.ok) {
        // An engine found dead just now is replaced once.
        if (answer.status === 410 && !retried && (await engine.ensure())) return newGame(fromShown, true)
        return
    }
    const colour = $("colour").value
    const person = colour === "random" ? (Math.random() < 0.5 ? "w" : "b") : colour
    startGame(fen, {person, elo: Number($("level").value), control})
}

async function resign() {
    if (state.mode !== "play" || !(await ask("Resign this game?")) || state.mode !== "play") return
    finishGame(resignation(state.person))
}

// The engine takes a draw by its own last score, or declines it.
function offerDraw() {
    if (state.mode !== "play") return
    const taken = drawTaken(state.engineScore, tip(), engine.name)
    if (taken) return finishGame(taken)
    state.note = `${engine.name} declines the draw.`
    render()
}

// ---- Clocks -------------------------------------------------------------------

function tick() {
    const c = state.clock
    if (c && c.running && state.mode === "play" && clocks.remaining(c, c.running) <= 0) {
        const loser = c.running
        clocks.stop(c)
        c[loser] = 0
        finishGame(flagEnd(tip().fen, loser), loser)
    }
    drawClocks()
}

function drawClocks() {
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
function orient(color) {
    state.orientation = color
    drawClocks()
    drawThinking()
    turning = turning.then(() => (board.getOrientation() === state.orientation ? null : board.setOrientation(state.orientation)))
    boardWorks(turning)
    return turning
}

// ---- Analysis -----------------------------------------------------------------

// The search of the position shown, its old lines cleared first. A position
// without a legal move (mate, stalemate) has nothing to search: the status says
// so, and the analysis goes on from the next position shown.
async function analyseShown() {
    clearThinking()
    if (chessAt(state.shown).moves().length === 0) {
        await stopSearch()
        return true
    }
    return startSearch("analyse")
}


function clearThinking() {
    state.info = {}
    state.lines = []
    state.pending = []
    drawThinking()
}

// The engine's thinking, from the state: hidden during a game unless the
// person asks for it (it would tell them their own best move).
const thinkingShown = () => state.mode !== "play" || $("show-thinking").checked

function drawThinking() {
    const shown = thinkingShown()
    document.body.dataset.thinking = shown ? "shown" : "hidden"
    view.drawThinking(shown ? state.info : {}, shown ? state.lines : [], state.search ? state.search.fen : START)
    const bar = shown ? state.bar : null
    view.drawBar(bar ? bar.cp : null, bar ? bar.text : "", state.orientation === "b")
    drawPlot()
}

// ---- PGN and FEN --------------------------------------------------------------

function currentPgn() {
    const names = {w: "?", b: "?"}
    if (state.clock) {
        names[state.person] = "You"
        names[other(state.person)] = engine.name
    }
    return pgnText(state.tree, {result: state.result, white: names.w, black: names.b,
        timeControl: state.timeControl, headers: state.headers})
}

function clearPgnBox() {
    $("pgn").value = ""
    const link = $("download")
    if (link.href) URL.revokeObjectURL(link.href)
    link.removeAttribute("href")
    link.hidden = true
}

function exportPgn() {
    const pgn = currentPgn()
    $("pgn").value = pgn
    const link = $("download")
    if (link.href) URL.revokeObjectURL(link.href)
    link.href = URL.createObjectURL(new Blob([pgn + "\n"], {type: "application/x-chess-pgn"}))
    link.hidden = false
}


function importPgn() {
    const game = readPgn($("pgn").value)
    if (game.error) {
        showMessage(`Bad PGN: ${game.error}`)
        return
    }
    loadTree(game.tree, game.shown, `Game imported (${game.plies} half-moves, result ${game.result}).`,
        game.result, game.headers)
}

function setupFen() {
    const fen = $("fen").value.trim()
    const check = validateFen(fen)
    if (!check.ok) {
        showMessage(`Bad FEN: ${check.error}`)
        return
    }
    const tree = newTree(new Chess(fen).fen())
    clearPgnBox()
    loadTree(tree, tree.root, "Position set up from the FEN.")
}

// The clipboard where the browser gives it (a page on 127.0.0.1 is a secure
// context), else the text selected for Ctrl-C.
async function copy(text, what) {
    try {
        await navigator.clipboard.writeText(text)
        state.note = `${what} copied.`
    } catch (e) {
        $("pgn").value = text
        $("pgn").select()
        state.note = `${what} selected in the PGN box: Ctrl-C copies it.`
    }
    render()
}

// ---- Drawing ------------------------------------------------------------------

function drawPlot() {
    const nodes = [state.tree.root, ...mainLine(state.tree)]
    view.drawPlot($("plot"), thinkingShown() ? nodes : nodes.map(() => ({score: null})), plyOf(state.shown))
}

function drawMarks() {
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
function render(animate = false) {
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

// ---- The board's input --------------------------------------------------------

function mayMove() {
    if (state.mode === "play") return state.shown === tip() && chessAt(state.shown).turn() === state.person && state.tag === 0
    return true
}

// ---- Premoves -------------------------------------------------------------------

// A move made while the engine thinks is kept (its squares framed) and played
// as soon as the engine has moved, if it is legal then; a press on the board
// or a right click cancels it. Its targets: the person's moves as if it were
// their turn in the position at the game's end.
const premoving = () => state.mode === "play" && state.shown === tip() && chessAt(tip()).turn() !== state.person

function premoveTargets(square) {
    const fields = tip().fen.split(" ")
    fields[1] = state.person
    fields[3] = "-"
    try {
        return new Chess(fields.join(" ")).moves({square, verbose: true})
    } catch (e) {
        return [] // no position with the person to move (their king could be taken)
    }
}

function cancelPremove() {
    if (!state.premove) return
    state.premove = null
    drawMarks()
}

function playPremove() {
    const wanted = state.premove
    state.premove = null
    drawMarks()
    if (!wanted || state.mode !== "play" || chessAt(tip()).turn() !== state.person) return
    const move = chessAt(tip()).moves({verbose: true}).find((m) => m.from === wanted.from && m.to === wanted.to &&
        (!m.promotion || m.promotion === wanted.promotion))
    // After the engine's move has slid in.
    if (move) whenBoardIdle(() => state.shown === tip() && mayMove() && makeMove(play(tip(), move), true))
}

function onInput(event) {
    switch (event.type) {
        case INPUT_EVENT_TYPE.moveInputStarted: {
            if (premoving()) {
                const targets = premoveTargets(event.squareFrom)
                for (const m of targets) board.addMarker(MARKER_TYPE.dot, m.to)
                return targets.length > 0
            }
            if (!mayMove()) return false
            const targets = chessAt(state.shown).moves({square: event.squareFrom, verbose: true})
            for (const m of targets) board.addMarker(MARKER_TYPE.dot, m.to)
            return targets.length > 0
        }
        case INPUT_EVENT_TYPE.validateMoveInput: {
            board.removeMarkers(MARKER_TYPE.dot)
            if (premoving()) {
                const move = premoveTargets(event.squareFrom).find((m) => m.to === event.squareTo)
                if (move) state.premove = {from: move.from, to: move.to, promotion: move.promotion ? "q" : undefined}
                drawMarks()
                return false // the piece goes back until the premove is played
            }
            const chess = chessAt(state.shown)
            const candidates = chess.moves({square: event.squareFrom, verbose: true}).filter((m) => m.to === event.squareTo)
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
let boardWork = null // while the board works: the promise of its end
let releaseKept = false
const waiting = [] // the actions held back, oldest first

// Called once the board has been given work (or, from the move input's
// validator, is about to be): the board's queue answers a change to the
// position it already shows once everything queued before has been drawn, and
// the board's own ends of its moves run before the next task.
function boardWorks(alsoAwait = null) {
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
function whenBoardIdle(action) {
    if (boardWork || waiting.length) waiting.push(action)
    else action()
}

// The releases the board would take for a move out of the board, and a right
// click on it (which cancels a move input too), while the board works.
function keepReleases(e) {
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

// ---- Storage ------------------------------------------------------------------

const SETTING_IDS = ["colour", "level", "time-control", "custom-base", "custom-inc", "lines-count", "theme", "board-theme",
    "review-time"]
const SWITCH_IDS = ["show-thinking", "human-time"]

function persistSettings() {
    const settings = Object.fromEntries(SETTING_IDS.map((id) => [id, $(id).value]))
    for (const id of SWITCH_IDS) settings[id] = $(id).checked
    settings["board-width"] = $("board-side").style.width
    settings.muted = sound.muted
    saveSettings(settings)
}

function restoreSettings() {
    const settings = loadSettings()
    for (const id of SETTING_IDS) {
        const box = $(id)
        if (settings[id] === undefined) continue
        // A select keeps its value only if it is one of its options.
        if (box.tagName !== "SELECT" || [...box.options].some((o) => o.value === settings[id])) box.value = settings[id]
    }
    for (const id of SWITCH_IDS) if (typeof settings[id] === "boolean") $(id).checked = settings[id]
    if (/^\d+(\.\d+)?px$/.test(settings["board-width"] || "")) $("board-side").style.width = settings["board-width"]
    sound.muted = !!settings.muted
    $("mute").checked = sound.muted
    applyThemes()
    $("custom").hidden = $("time-control").value !== "custom"
}

// The page's theme (the system's, light or dark) and the board's colours.
function applyThemes() {
    const theme = $("theme").value
    if (theme === "auto") delete document.documentElement.dataset.theme
    else document.documentElement.dataset.theme = theme
    view.setBoardTheme(board, $("board-theme").value)
}

let leaving = false // once the page goes, what it sees as it goes is not saved

function persist() {
    if (leaving) return
    saveGame({
        tree: toData(state.tree, state.shown),
        mode: state.mode === "analyse" ? "idle" : state.mode,
        person: state.person, orientation: state.orientation, elo: state.elo, timeControl: state.timeControl,
        clock: state.clock, result: state.result, headers: state.headers, status: $("status").textContent,
    })
}

// The game of the last visit, as it was (its clock ran meanwhile); read before
// the page first saves its state.
function restoreGame() {
    const saved = loadGame()
    const restored = saved && saved.tree && fromData(saved.tree)
    if (!restored) return
    Object.assign(state, {tree: restored.tree, shown: restored.shown, mode: saved.mode, person: saved.person,
        elo: saved.elo, timeControl: saved.timeControl, clock: saved.clock, result: saved.result,
        headers: saved.headers || {}})
    if (state.mode === "play") state.shown = tip()
    $("status").textContent = saved.status
    state.orientation = saved.orientation || state.person
}

// A game goes on with a new engine, which is asked to move if it is its turn.
async function continueGame() {
    if (state.mode !== "play") return
    if (!(await engine.ensure()) || !(await engine.command("new")).ok || state.mode !== "play") return
    if (chessAt(tip()).turn() !== state.person) startSearch("play")
    render()
}

// ---- Start --------------------------------------------------------------------

const board = view.createBoard(onInput)

function fillLevels() {
    const select = $("level")
    for (const level of LEVELS) select.add(new Option(levelLabel(level), level.elo))
    select.value = "1350"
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
        persist()
        leaving = true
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
