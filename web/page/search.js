// The engine's control: the searches the page starts (a game's move, an
// analysis, a review's position), and what their events make of the state.
import * as view from "./view.js"
import {START, scoreText, thinkingTime, whiteCp} from "./helpers.js"
import * as clocks from "./clock.js"
import {play, pathTo} from "./tree.js"
import {chanceFromWdl} from "./game.js"
import {makeEngine} from "./server.js"
import {chessAt, finishGame, makeMove, setAnalysis, showMessage, state, tip} from "./state.js"
import {playPremove} from "./input.js"
import {drawMarks, drawThinking, render} from "./app.js"

const $ = view.$

export const engine = makeEngine({
    onEvent,
    onStopped: engineStopped,
    onName: (text) => ($("engine-name").textContent = text),
    say: showMessage,
})

// ---- Searches -----------------------------------------------------------------

// Starts a search of the engine; the events of any earlier search are ignored from now on.
export async function startSearch(purpose, of = null) {
    if (state.elsewhere || !(await engine.ensure())) return false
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
    // The engine's own Chess960 rules and notation (castling as e1h1).
    if (state.tree.chess960) body.chess960 = true
    if (purpose === "play") {
        const c = state.clock
        const ms = (side) => Math.max(0, Math.round(clocks.remaining(c, side)))
        body.clock = {wtime: ms("w"), btime: ms("b"), winc: c.inc, binc: c.inc}
        state.search.left = ms(chessAt(node).turn())
        body.elo = state.elo
        body.human = $("human-time").checked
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

export async function stopSearch() {
    const had = state.tag
    state.tag = 0
    // A search that has answered (its move held back for a person's time) has nothing to stop.
    if (had && !state.search.done && engine.game && engine.alive) await engine.command("stop")
}

export function onEvent(event) {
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

export function engineStopped() {
    state.tag = 0
    if (state.mode === "play") finishGame(["*", "Game interrupted: the engine has stopped."])
    if (state.mode === "analyse") setAnalysis(false)
    $("engine-name").textContent = "the engine has stopped"
    render()
}

export function onInfo(info) {
    state.infoCount++
    for (const key of ["depth", "seldepth", "nodes", "nps"]) if (info[key] !== undefined) state.info[key] = info[key]
    // A mate found, the engine runs its iterations out at once: the depth shown
    // is the one it was found at.
    if (info.score && (!info.multipv || info.multipv === 1)) {
        if (info.score.mate !== undefined) {
            if (state.info.mateAt === undefined) state.info.mateAt = info.depth
        } else if (!info.score.bound) {
            delete state.info.mateAt
        }
    }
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
                node.chance = info.wdl ? chanceFromWdl(info.wdl, fen) : null
                state.bar = {cp, text: state.info.score, node, purpose}
            }
        }
    }
    drawThinking()
    if (state.search.purpose === "analyse") drawMarks()
}

export function onBestmove(uci) {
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

export function playEngineMove(uci) {
    state.tag = 0
    const child = play(tip(), uci)
    if (!child) return finishGame(["*", `Game interrupted: the engine answered ${uci}, which is no legal move here.`])
    makeMove(child, true)
    playPremove()
}

// ---- Analysis -----------------------------------------------------------------

// The search of the position shown, its old lines cleared first. A position
// without a legal move (mate, stalemate) has nothing to search: the status says
// so, and the analysis goes on from the next position shown.
export async function analyseShown() {
    clearThinking()
    if (chessAt(state.shown).moves().length === 0) {
        await stopSearch()
        return true
    }
    return startSearch("analyse")
}


export function clearThinking() {
    state.info = {}
    state.lines = []
    state.pending = []
    drawThinking()
}

// The engine's thinking, from the state: hidden during a game unless the
// person asks for it (it would tell them their own best move).
