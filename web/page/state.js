// The page's one state, and the transitions that alone change it: a new game, a
// move, the end of a game, analysis on or off, a game or a position from
// outside, a take-back, a look at another position, a review. Each ends in
// settle: the state saved, then drawn. The rules of the game's flow are
// game.js's; the other modules read the state and call these.
import {Chess, startFen} from "./rules.js"
import {START} from "./helpers.js"
import * as clocks from "./clock.js"
import {newTree, play, lineEnd, mainLine, cut, toData, fromData} from "./tree.js"
import {positionEnd, endAfter, endScore, flagEnd, resignation, drawTaken, takeBackCut, markReview} from "./game.js"
import {makeSound, moveSound} from "./sound.js"
import {loadGame, saveGame} from "./storage.js"
import * as view from "./view.js"
import {analyseShown, clearThinking, engine, startSearch, stopSearch} from "./search.js"
import {board} from "./input.js"
import {chosenTimeControl, chosenVariant} from "./settings.js"
import {clearPgnBox} from "./pgnfen.js"
import {ask, drawClocks, drawReview, orient, render} from "./app.js"

const $ = view.$

export const state = {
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
    bar: null, // {cp, text, node, purpose}: the evaluation bar's score, White's, its text, and the search's position and purpose
    premove: null, // the person's move made while the engine thinks: {from, to, promotion}
    review: null, // while the game is reviewed: {done, total, budget} (positions, milliseconds each)
    reviewed: null, // the last review's figures per side (game.js's markReview)
    engineScore: null, // the engine's own score in its last game search
    infoCount: 0,
    elsewhere: false, // the game is held by another tab of this browser (tabs.js): shown, never changed
    reviewPasses: 0, // the review passes under way (one, or none; two for a moment after a review ended and another began)
}
state.shown = state.tree.root

export const sound = makeSound()

// The node at the end of the game: a game's moves always go there.
export const tip = () => lineEnd(state.tree.root)
export const chessAt = (node) => new Chess(node.fen)

export function showMessage(text) {
    const box = $("message")
    box.textContent = text
    box.hidden = !text
}

// ---- Transitions ----------------------------------------------------------------

// Every change of the game's state goes through one of these: a new game, a
// move, the end of a game, analysis on or off, a game or position from outside,
// a take-back, a look at another position. Each ends in settle: the state
// saved, then drawn. The rules of the game's flow are game.js's.

export function settle(animate = false) {
    persist()
    render(animate)
}

// A new game: the person's side, the level and the clock as chosen, from fen;
// variant: {chess960, number} for a Chess960 game (tree.js's newTree).
export function startGame(fen, {person, elo, control, variant = {}}) {
    view.hideResult()
    state.premove = null
    state.review = null
    state.reviewed = null
    Object.assign(state, {mode: "play", person, elo, timeControl: control.text, tree: newTree(fen, variant), result: "*",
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
export function makeMove(child, animate = false) {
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
export function finishGame([result, text], flagged = null) {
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
export async function setAnalysis(on, status = "") {
    if (on === (state.mode === "analyse") || state.mode === "play") return
    state.mode = on ? "analyse" : "idle"
    // Off, the status no longer says that the position is being analysed.
    if (status || !on) $("status").textContent = status || "Analysis stopped."
    const searched = on ? analyseShown() : stopSearch()
    settle()
    if (!(await searched) && on) render()
}

// A game or a position from outside replaces the tree; no game runs then.
export async function loadTree(tree, shown, text, result = "*", headers = {}) {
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
export function takeBack() {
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
export function goTo(node) {
    if (!node || node === state.shown) return
    state.shown = node
    view.clearAnnotations(board)
    if (state.mode === "analyse") analyseShown()
    settle()
}

// The review of the game, in one pass: each position of its main line searched
// for the budget chosen, shown as it goes (the plot fills in), then each move
// classed and marked (game.js) and each side's accuracy shown. A position the
// rules have ended (mate, stalemate, a repetition...) is scored by them, not
// searched. resume: the review a reload interrupted, {done, budget}, goes on
// from its next position.
export async function reviewGame(resume = null) {
    if (state.mode === "play" || state.review || state.elsewhere) return
    view.hideResult()
    await setAnalysis(false, "Reviewing the game…")
    const nodes = [state.tree.root, ...mainLine(state.tree)]
    const budget = resume ? resume.budget : Number($("review-time").value) * 1000
    state.review = {done: resume ? Math.min(resume.done, nodes.length) : 0, total: nodes.length, budget}
    state.reviewed = null
    $("status").textContent = "Reviewing the game…"
    settle()
    state.reviewPasses++
    try {
        await reviewPass(nodes, budget)
    } finally {
        state.reviewPasses--
    }
}

// The review's positions from the one it is at, each searched for budget
// milliseconds, then the marks and the figures; it stops when the review does.
async function reviewPass(nodes, budget) {
    for (let i = state.review.done; i < nodes.length; i++) {
        const node = nodes[i]
        node.best = null
        node.chance = null
        const end = endAfter(state.tree, node)
        if (end) {
            Object.assign(node, endScore(end[0]))
        } else if (await startSearch("review", node)) {
            const tag = state.tag
            await new Promise((resolve) => setTimeout(resolve, budget))
            if (state.tag === tag) await stopSearch() // unless something else took the engine meanwhile
        }
        if (!state.review) return // a new game or position ended it meanwhile
        state.review.done++
        persist()
        drawReview()
    }
    state.reviewed = markReview(state.tree)
    state.review = null
    clearThinking() // the last position's search is no line of the position shown
    $("status").textContent = "Game reviewed: the marks and the better lines are in the moves and the PGN."
    settle()
}

// ---- The person's game actions ------------------------------------------------

// The person's move on the board: in a game at its end; otherwise from the
// position shown, a new move there starting a variation.
export function personMoved(move) {
    const child = play(state.mode === "play" ? tip() : state.shown, move)
    if (child) makeMove(child)
}

// New game (from the start) or Play from here (from the position shown), once
// the engine has a new game; a game in progress is given up only if the person
// says so. again: the variant of the game to play again (a rematch's), if not
// the one chosen.
export async function newGame(fromShown, retried = false, again = null) {
    if (!retried && state.mode === "play" && !(await ask("Abandon the game in progress for a new one?"))) return
    const variant = again || (fromShown ? shownVariant() : chosenVariant())
    if (!variant) {
        showMessage("Bad start position: a number from 0 to 959, or none for a random one.")
        return
    }
    const fen = fromShown ? state.shown.fen : variant.chess960 ? startFen(variant.number) : START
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
        if (answer.status === 410 && !retried && (await engine.ensure())) return newGame(fromShown, true, variant)
        return
    }
    const colour = $("colour").value
    const person = colour === "random" ? (Math.random() < 0.5 ? "w" : "b") : colour
    startGame(fen, {person, elo: Number($("level").value), control, variant})
}

// The variant of a game from the position shown: the tree's, its start number
// kept only from its start.
function shownVariant() {
    const {chess960, number} = state.tree
    return {chess960, number: state.shown === state.tree.root ? number : null}
}

export async function resign() {
    if (state.mode !== "play" || !(await ask("Resign this game?")) || state.mode !== "play") return
    finishGame(resignation(state.person))
}

// The engine takes a draw by its own last score, or declines it.
export function offerDraw() {
    if (state.mode !== "play") return
    const taken = drawTaken(state.engineScore, tip(), engine.name)
    if (taken) return finishGame(taken)
    state.note = `${engine.name} declines the draw.`
    render()
}

// ---- Clocks -------------------------------------------------------------------

export function tick() {
    const c = state.clock
    if (c && c.running && state.mode === "play" && !state.elsewhere && clocks.remaining(c, c.running) <= 0) {
        const loser = c.running
        clocks.stop(c)
        c[loser] = 0
        finishGame(flagEnd(tip().fen, loser), loser)
    }
    drawClocks()
}

let leaving = false // once the page goes, what it sees as it goes is not saved

// The page goes: its state saved a last time, and nothing after.
export function leave() {
    persist()
    leaving = true
}

export function persist() {
    if (leaving || state.elsewhere) return
    // An analysis does not survive a reload: the status then says it stopped.
    const status = state.mode === "analyse" ? "Analysis stopped." : $("status").textContent
    saveGame({
        tree: toData(state.tree, state.shown),
        mode: state.mode === "analyse" ? "idle" : state.mode,
        person: state.person, orientation: state.orientation, elo: state.elo, timeControl: state.timeControl,
        clock: state.clock, result: state.result, headers: state.headers, status,
        review: state.review && {done: state.review.done, budget: state.review.budget}, reviewed: state.reviewed,
    })
}

// The game of the last visit (or the one another tab keeps), as it was (its
// clock ran meanwhile); read before the page first saves its state. Answers
// the review it interrupted, {done, budget}, or null.
export function restoreGame() {
    const saved = loadGame()
    const restored = saved && saved.tree && fromData(saved.tree)
    if (!restored) return null
    Object.assign(state, {tree: restored.tree, shown: restored.shown, mode: saved.mode, person: saved.person,
        elo: saved.elo, timeControl: saved.timeControl, clock: saved.clock, result: saved.result,
        headers: saved.headers || {}, reviewed: saved.reviewed || null})
    if (state.mode === "play") state.shown = tip()
    $("status").textContent = saved.status
    state.orientation = saved.orientation || state.person
    const review = saved.review
    return review && Number.isInteger(review.done) && review.budget > 0 ? review : null
}

// A game goes on with a new engine, which is asked to move if it is its turn.
export async function continueGame() {
    if (state.mode !== "play") return
    if (!(await engine.ensure()) || !(await engine.command("new")).ok || state.mode !== "play") return
    if (chessAt(tip()).turn() !== state.person) startSearch("play")
    render()
}
