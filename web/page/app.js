// The page of skarvolin-web: a game against the engine or an analysis, on a tree
// of moves. This module draws the state (state.js) and wires the page's
// controls to the transitions; the others: search.js (the engine's searches),
// input.js (moves and premoves), settings.js, pgnfen.js (PGN and FEN), game.js
// (the game's flow), server.js (the engine's server), clock.js, tree.js (the
// moves), view.js (drawing), pgn.js, sound.js, storage.js and helpers.js (pure
// functions).
import {COLOR} from "./vendor/cm-chessboard/src/Chessboard.js"
import {START, describePosition, material} from "./helpers.js"
import * as clocks from "./clock.js"
import {pathTo, lineEnd, mainLine, plyOf} from "./tree.js"
import {moveFromText, other, positionEnd, reviewClass} from "./game.js"
import {loadOpenings, openingOf} from "./opening.js"
import * as view from "./view.js"
import {chessAt, continueGame, goTo, leave, newGame, offerDraw, personMoved, resign, restoreGame, reviewGame, setAnalysis,
    showMessage, sound, state, takeBack, tick, tip} from "./state.js"
import {analyseShown, engine} from "./search.js"
import {GAME_KEY} from "./storage.js"
import * as tabs from "./tabs.js"
import {board, boardWorks, cancelPremove, keepReleases, mayMove, whenBoardIdle} from "./input.js"
import {SETTING_IDS, SWITCH_IDS, applyThemes, fillLevels, persistSettings, restoreSettings, showStartChoice} from "./settings.js"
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
    // A game's bar is the engine's last score; an analysis's or a review's is
    // that of the position on the board, none when it searched another (the
    // review's last position, or the analysis stopped and the moves stepped since).
    const bar = shown && state.bar && (state.bar.purpose === "play" || state.bar.node === state.shown) ? state.bar : null
    view.drawBar(bar ? bar.cp : null, bar ? bar.text : "", state.orientation === "b")
    drawPlot()
}

// ---- Drawing ------------------------------------------------------------------

export function drawPlot() {
    const nodes = [state.tree.root, ...mainLine(state.tree)]
    const pick = (ply) => whenBoardIdle(() => goTo(nodes[Math.max(0, Math.min(nodes.length - 1, ply))]))
    view.drawPlot($("plot"), thinkingShown() ? nodes : nodes.map(() => ({score: null, nags: []})), plyOf(state.shown), pick)
}

// The review's finding on the move shown: its class on its square, and the
// engine's better move as an arrow where the move was no good.
function reviewMark(node) {
    const kind = node.move ? reviewClass(node) : null
    if (!kind) return null
    const best = node.parent.best && node.parent.best[0]
    return {kind, square: node.move.to, better: best && best !== node.move.lan ? best : null}
}

export function drawMarks() {
    const best = state.mode === "analyse" && state.lines[0] && state.search.node === state.shown ? state.lines[0].pv[0] : null
    view.drawMarks(board, state.shown, chessAt(state.shown), best, state.premove, reviewMark(state.shown),
        state.orientation)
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

// The opening of the position shown, once the book has come; in Chess960 the
// start's number instead (the book is standard chess's).
function showOpening() {
    if (state.tree.chess960) {
        const number = state.tree.number
        $("opening").textContent = number === null ? "Chess960" : `Chess960, start position ${number}`
        return
    }
    const fens = [state.tree.root, ...pathTo(state.shown)].map((n) => n.fen)
    loadOpenings().then((index) => {
        if (state.tree.chess960) return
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
    $("board").setAttribute("aria-label", describePosition(chess.fen(), state.shown.move && state.shown.move.san))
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

// A move typed in the move box (SAN or coordinates), played as if on the board.
function typedMove(e) {
    e.preventDefault()
    const box = $("move-input")
    const at = state.mode === "play" ? tip() : state.shown
    const move = moveFromText(at.fen, box.value)
    if (!move) return showMessage(box.value.trim() ? `Not a legal move here: ${box.value.trim()}` : "")
    if (!mayMove()) {
        showMessage(state.shown !== tip() ? "Go to the last move to play on." : "It is not your move yet.")
        return
    }
    box.value = ""
    showMessage("")
    whenBoardIdle(() => mayMove() && personMoved(move))
}

function keys(e) {
    // On the board, a letter or a digit starts a move in the move box.
    if (e.target === $("board") && e.key.length === 1 && /[a-hKQRBNOo0-8x-]/.test(e.key) && !e.ctrlKey && !e.metaKey && !e.altKey) {
        $("move-input").focus()
        return
    }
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

// The board back in view once a game starts (a phone's page may have been
// scrolled down to the choices under it).
function boardIntoView() {
    const box = $("board-side").getBoundingClientRect()
    if (box.top >= 0 && box.bottom <= window.innerHeight) return
    const phone = window.matchMedia("(max-width: 700px)").matches
    $(phone ? "clock-top" : "board-side").scrollIntoView({block: "start"})
}

function wire() {
    $("move-form").addEventListener("submit", typedMove)
    $("take-over").onclick = () => claimGame(true)
    // Another tab's moves, as it saves them.
    window.addEventListener("storage", (e) => {
        if (!state.elsewhere || e.key !== GAME_KEY) return
        restoreGame()
        render()
    })
    const on = (id, handler) => ($(id).onclick = (e) => whenBoardIdle(() => handler(e)))
    on("new", async () => {
        await newGame(false)
        boardIntoView()
    })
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
    for (const id of ["theme", "board-theme", "piece-set"]) $(id).addEventListener("change", applyThemes)
    // The board's size as the person leaves it after dragging its corner.
    let sized = $("board-side").style.width
    new ResizeObserver(() => {
        if ($("board-side").style.width === sized) return
        sized = $("board-side").style.width
        persistSettings()
    }).observe($("board-side"))
    $("fit-board").onclick = () => ($("board-side").style.width = "")
    // The plot is drawn to its own size.
    new ResizeObserver(() => drawPlot()).observe($("plot"))
    // The end of a game: the same again with the colours swapped, or its review.
    on("rematch", () => {
        $("colour").value = other(state.person)
        persistSettings()
        // A Chess960 game again from the same start.
        const {chess960, number} = state.tree
        newGame(false, false, chess960 && number !== null ? {chess960, number} : null)
    })
    on("review", () => reviewGame())
    on("review-game", () => reviewGame())
    on("result-close", view.hideResult)
    // A choice made, a list gives the keys back to the game.
    for (const select of document.querySelectorAll("select")) select.addEventListener("change", () => select.blur())
    $("time-control").addEventListener("change", () => ($("custom").hidden = $("time-control").value !== "custom"))
    $("variant").addEventListener("change", showStartChoice)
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
        if (state.mode !== "play" || state.elsewhere) return
        e.preventDefault()
        e.returnValue = ""
    })
}

const engineSays = document.createElement("p")
engineSays.id = "engine-says"
$("analysis").append(engineSays)
fillLevels()
restoreSettings()
const interrupted = restoreGame()
wire()
setInterval(tick, 100)

// The game played here, once this tab holds it (tabs.js); else shown as
// another tab plays it, with the offer to take it over. steal: taken from that tab.
async function claimGame(steal = false) {
    // Until the game is this tab's, nothing here may start an engine for it.
    $("layout").inert = true
    const held = await tabs.claim({steal, onLost: lostGame})
    showElsewhere(!held)
    if (!held) return
    const review = steal ? restoreGame() : interrupted
    if (steal) {
        orient(state.orientation)
        render()
    }
    await continueGame()
    await engine.ensure()
    if (review) reviewGame(review)
}

// Another tab has taken the game: this one lets its engine go and shows the game.
function lostGame() {
    state.tag = 0
    state.review = null
    engine.close()
    showElsewhere(true)
    render()
}

function showElsewhere(elsewhere) {
    state.elsewhere = elsewhere
    $("elsewhere").hidden = !elsewhere
    $("layout").inert = elsewhere
    if (elsewhere) $("engine-name").textContent = "the game is played in another tab"
}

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
        elsewhere: state.elsewhere,
        review: state.review && {done: state.review.done, total: state.review.total},
        reviewPasses: state.reviewPasses,
        engineDepth: state.info.depth ?? null,
    }
}

orient(state.orientation)
render()
claimGame()
