// Pure helpers of the page: scores, clocks and lines as text, the material that
// cannot mate, the engine's levels and its answer to a draw offer. Nothing here
// touches the page, so node's test runner checks it without a browser.
import {Chess} from "./rules.js"

export const START = new Chess().fen()
export const PLOT_CP_LIMIT = 1000 // the plot shows scores up to ten pawns; a mate stands at the limit
const MINUS = "\u2212"

// +1 when White is to move in fen, -1 when Black is: the engine's scores are
// the side to move's.
export function sideSign(fen) {
    return fen.split(" ")[1] === "b" ? -1 : 1
}

// White's score in centipawns for the plot and the bar; a mate counts as the
// limit. A bound (the search failed high or low) is no score: null.
export function whiteCp(score, fen) {
    if (!score || score.bound) return null
    const sign = sideSign(fen)
    if (score.mate !== undefined) return sign * (score.mate > 0 ? PLOT_CP_LIMIT : -PLOT_CP_LIMIT)
    return sign * score.cp
}

// The score as text, from White's side: "+0.35", "−1.20", "#3", "#−2"; a bound
// reads "≥ +0.35" or "≤ −1.20" (seen from White, a lower bound of Black's is an
// upper one).
export function scoreText(score, fen) {
    if (!score) return ""
    const sign = sideSign(fen)
    let text
    if (score.mate !== undefined) {
        const mate = sign * score.mate
        text = `#${mate < 0 ? MINUS : ""}${Math.abs(mate)}`
    } else {
        const cp = sign * score.cp
        text = (cp > 0 ? "+" : cp < 0 ? MINUS : "") + (Math.abs(cp) / 100).toFixed(2)
    }
    if (!score.bound) return text
    const lower = (score.bound === "lowerbound") === (sign > 0)
    return `${lower ? "\u2265" : "\u2264"} ${text}`
}

// The share of the evaluation bar that is White's, 0..100: even is half, a
// few pawns fill most of it, a mate all of it.
export function barShare(cp) {
    if (cp === null || cp === undefined) return 50
    if (Math.abs(cp) >= PLOT_CP_LIMIT) return cp > 0 ? 100 : 0
    return 50 + 50 * (2 / (1 + Math.exp(-0.004 * cp)) - 1)
}

// A clock's time: "4:05", and tenths under ten seconds ("0:09.3").
export function clockText(ms) {
    const t = Math.max(0, ms)
    const minutes = Math.floor(t / 60000)
    const seconds = Math.floor((t % 60000) / 1000)
    const text = `${minutes}:${String(seconds).padStart(2, "0")}`
    return t < 10000 ? `${text}.${Math.floor((t % 1000) / 100)}` : text
}

// A UCI move ("e7e8q") as chess.js takes it.
export function uciMove(uci) {
    return {from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4]}
}

// The line of a UCI pv in standard algebraic notation with its move numbers,
// as far as its moves are legal in fen.
export function lineSan(fen, pv) {
    const chess = new Chess(fen)
    const words = []
    for (const uci of pv || []) {
        let move
        try {
            move = chess.move(uciMove(uci))
        } catch (e) {
            break
        }
        const number = chess.moveNumber()
        if (move.color === "w") words.push(`${number}. ${move.san}`)
        else words.push(words.length === 0 ? `${number - 1}... ${move.san}` : move.san)
    }
    return words.join(" ")
}

const squareColour = (square) => (square.charCodeAt(0) + Number(square[1])) % 2

// Whether side cannot mate by any series of legal moves, whatever the other
// side plays (the rule when a flag falls): a lone king; a king and a knight
// against a lone king; kings and bishops only, all the bishops on squares of
// one colour. Anything else can mate with the other side's help: K+N against
// K+R (the rook blocks its king), two knights, a pawn anywhere.
export function cannotMate(fen, side) {
    const pieces = new Chess(fen).board().flat().filter((p) => p && p.type !== "k")
    const own = pieces.filter((p) => p.color === side)
    if (own.length === 0) return true
    if (own.length === 1 && own[0].type === "n" && pieces.length === 1) return true
    if (!pieces.every((p) => p.type === "b")) return false
    return pieces.every((p) => squareColour(p.square) === squareColour(pieces[0].square))
}

// A level as the server lists it (levels.js, made from the engine's calibration):
// its name, the elo sent (0 for full strength), and the strength its matches
// measured, where the calibration has a row at that elo.
export function levelLabel(level) {
    const elo = level.elo ? ` ${level.elo}` : ""
    const how = level.extrapolated ? ", extrapolated" : ""
    return `${level.name}${elo}${level.measured ? ` (measured ≈${level.measured}${how})` : ""}`
}

// "300+3" or a base in minutes and an increment in seconds, as milliseconds;
// null when it is no time control.
export function timeControl(baseSeconds, incSeconds) {
    const base = Number(baseSeconds), inc = Number(incSeconds)
    if (!Number.isFinite(base) || !Number.isFinite(inc) || base <= 0 || inc < 0 || base > 10800 || inc > 600)
        return null
    return {base: Math.round(base * 1000), inc: Math.round(inc * 1000), text: `${base}+${inc}`}
}

export const DRAW_FROM_MOVE = 20
export const DRAW_BELOW_CP = -50

// The engine's answer to a draw offer, by the score of its last search (its
// own side's): from move 20 on it takes a draw when it stands half a pawn or
// more worse, or is being mated; otherwise it plays on.
export function acceptsDraw(engineScore, moveNumber) {
    if (!engineScore || moveNumber < DRAW_FROM_MOVE) return false
    if (engineScore.mate !== undefined) return engineScore.mate < 0
    if (engineScore.bound === "lowerbound") return false // it may stand better than that
    return engineScore.cp <= DRAW_BELOW_CP
}

// The glyphs of a move's annotations (PGN's NAGs): the move's own (!, ?, !!, ??,
// !?, ?!) and the position's; any other as $N.
const GLYPHS = {1: "!", 2: "?", 3: "!!", 4: "??", 5: "!?", 6: "?!", 7: "\u25a1", 10: "=", 13: "\u221e",
    14: "\u2a72", 15: "\u2a71", 16: "\u00b1", 17: "\u2213", 18: "+\u2212", 19: "\u2212+", 22: "\u2a00", 23: "\u2a00"}
export function nagText(nags) {
    return (nags || []).map((n) => GLYPHS[n] ?? `$${n}`).join("")
}

// The time a person at the board would take over a move, in milliseconds: a
// share of the clock that grows with the position's difficulty (its legal
// moves, its captures, a check) and most of the increment; at least a moment,
// at most a tenth of what is left, and a forced move at once.
export function thinkingTime(fen, remaining, inc) {
    const chess = new Chess(fen)
    const moves = chess.moves({verbose: true})
    if (moves.length <= 1) return 300
    const captures = moves.filter((m) => m.captured).length
    const difficulty = Math.min(2, 0.4 + moves.length / 35 + captures / 10 + (chess.inCheck() ? 0.3 : 0))
    return Math.round(Math.min(Math.max(400, (remaining / 40) * difficulty + inc * 0.6), remaining / 10))
}

const VALUES = {p: 1, n: 3, b: 3, r: 5, q: 9}
const FIGURINES = {w: {p: "\u2659", n: "\u2658", b: "\u2657", r: "\u2656", q: "\u2655"},
    b: {p: "\u265f", n: "\u265e", b: "\u265d", r: "\u265c", q: "\u265b"}}

// The material each side is up in fen, as the sites show it beside the
// players: the pieces it has more of than the other side, as figurines of the
// other side's pieces from the pawns up, and its lead in points (pawn 1, knight
// and bishop 3, rook 5, queen 9); what both sides lost alike is not shown.
export function material(fen) {
    const count = {w: {p: 0, n: 0, b: 0, r: 0, q: 0}, b: {p: 0, n: 0, b: 0, r: 0, q: 0}}
    for (const p of new Chess(fen).board().flat()) if (p && p.type !== "k") count[p.color][p.type]++
    const points = (side) => Object.entries(count[side]).reduce((sum, [type, n]) => sum + n * VALUES[type], 0)
    const up = (side) => {
        const lost = side === "w" ? "b" : "w"
        return ["p", "n", "b", "r", "q"].map((type) => FIGURINES[lost][type].repeat(Math.max(0, count[side][type] - count[lost][type])))
            .join("")
    }
    const lead = points("w") - points("b")
    return {w: {taken: up("w"), lead: Math.max(0, lead)}, b: {taken: up("b"), lead: Math.max(0, -lead)}}
}

// The position in words, for a screen reader: whose move, the last move, and
// each side's pieces from the king down ("White: king g1, rooks a1 f1, ...").
const PIECE_WORDS = {k: ["king", "king"], q: ["queen", "queens"], r: ["rook", "rooks"], b: ["bishop", "bishops"],
    n: ["knight", "knights"], p: ["pawn", "pawns"]}
export function describePosition(fen, lastSan = null) {
    const chess = new Chess(fen)
    const pieces = chess.board().flat().filter((p) => p)
    const side = (color) => ["k", "q", "r", "b", "n", "p"].map((type) => {
        const squares = pieces.filter((p) => p.color === color && p.type === type).map((p) => p.square).sort()
        return squares.length ? `${PIECE_WORDS[type][squares.length > 1 ? 1 : 0]} ${squares.join(" ")}` : ""
    }).filter((s) => s).join(", ")
    const mover = chess.turn() === "w" ? "White" : "Black"
    const last = lastSan ? ` after ${lastSan}` : ""
    const check = chess.isCheckmate() ? ", checkmated" : chess.inCheck() ? ", in check" : ""
    return `Chess board: ${mover} to move${last}${check}. White: ${side("w")}. Black: ${side("b")}.`
}

// A move in SAN with figurines for its pieces ("Nf3" as "♘f3", "e8=Q" as "e8=♕").
const FIGURINE = {K: "\u2654", Q: "\u2655", R: "\u2656", B: "\u2657", N: "\u2658"}
export const figurineSan = (san) => san.replace(/[KQRBN]/g, (letter) => FIGURINE[letter])
