// The game's flow, with no page and no engine: how a position ends a game, what
// a flag, a resignation or a draw offer makes of it, and what Take back removes.
// app.js carries these out in its transitions.
import {Chess} from "./vendor/chess.js/chess.js"
import {acceptsDraw, cannotMate, lineSan} from "./helpers.js"
import {lineEnd, pathTo, play} from "./tree.js"

export const NAMES = {w: "White", b: "Black"}
export const other = (side) => (side === "w" ? "b" : "w")

// The end a position makes by the rules, [result, text], or null while it goes on.
export function positionEnd(chess) {
    const mover = chess.turn() === "w" ? "Black" : "White"
    if (chess.isCheckmate()) return [chess.turn() === "w" ? "0-1" : "1-0", `Checkmate: ${mover} wins.`]
    if (chess.isStalemate()) return ["1/2-1/2", "Stalemate: a draw."]
    if (chess.isThreefoldRepetition()) return ["1/2-1/2", "Threefold repetition: a draw."]
    if (chess.isDrawByFiftyMoves()) return ["1/2-1/2", "Fifty moves without a capture or a pawn move: a draw."]
    if (chess.isInsufficientMaterial()) return ["1/2-1/2", "Dead position (no mate is possible): a draw."]
    return null
}

// The game up to node, in chess.js, which sees a repetition only in its own history.
export function gameAt(tree, node) {
    const chess = new Chess(tree.startFen)
    for (const n of pathTo(node)) chess.move(n.move.san)
    return chess
}

// The end the move to node makes in the game of tree, or null.
export const endAfter = (tree, node) => positionEnd(gameAt(tree, node))

// A flag fallen in fen: a loss, unless the other side cannot mate at all.
export function flagEnd(fen, loser) {
    const winner = other(loser)
    if (cannotMate(fen, winner))
        return ["1/2-1/2", `${NAMES[loser]} ran out of time, but ${NAMES[winner]} cannot mate: a draw.`]
    return [loser === "w" ? "0-1" : "1-0", `${NAMES[loser]} lost on time: ${NAMES[winner]} wins.`]
}

export const resignation = (person) => [person === "w" ? "0-1" : "1-0", `You resigned: ${NAMES[other(person)]} wins.`]

// The engine's answer to a draw offer at the game's end node: the end it
// makes if taken, or null (helpers.js's rule, by its last score).
export function drawTaken(engineScore, node, engineName) {
    const move = Number(node.fen.split(" ")[5])
    return acceptsDraw(engineScore, move) ? ["1/2-1/2", `${engineName} accepts your draw offer: a draw.`] : null
}

// What Take back removes from a game: the person's last move, with the
// engine's reply if it came; the first node to cut, or null if the person has
// no move to take back.
export function takeBackCut(tree, person) {
    const path = pathTo(lineEnd(tree.root))
    const end = path.length ? path[path.length - 1].fen : tree.startFen
    const count = end.split(" ")[1] === person ? 2 : 1
    return path.length < count ? null : path[path.length - count]
}

// ---- The review of a game -------------------------------------------------------

// White's winning chances, 0 to 100, from White's score in centipawns: a
// logistic curve, even at 0, about 75 at +2.9 and 90 at +6.
export const winChance = (cp) => 50 + 50 * (2 / (1 + Math.exp(-0.00368208 * cp)) - 1)

// The classes of a move by the drop of its side's winning chances, and the
// NAG each writes: inaccuracy ?!, mistake ?, blunder ??.
export const CLASSES = ["best", "good", "inaccuracy", "mistake", "blunder"]
const CLASS_NAG = {inaccuracy: 6, mistake: 2, blunder: 4}
const CLASS_WORD = {inaccuracy: "Inaccuracy", mistake: "Mistake", blunder: "Blunder"}

export function classOf(drop, best) {
    if (best) return "best"
    if (drop >= 15) return "blunder"
    if (drop >= 10) return "mistake"
    if (drop >= 5) return "inaccuracy"
    return "good"
}

// A move's accuracy, 0 to 100, from the drop of its side's winning chances.
export const moveAccuracy = (drop) => Math.max(0, Math.min(100, 103.1668 * Math.exp(-0.04354 * drop) - 3.1669))

// Marks the main line of tree from the review's findings on its nodes (score:
// White's centipawns; best: the engine's line from there, UCI): each move's
// class as a NAG (its own ! ? marks replaced), and at a mistake or a blunder a
// comment and the better line as a variation. Answers, for each side, its
// accuracy and the count of each class.
export function markReview(tree) {
    const sides = {w: {moves: 0, accuracy: 0}, b: {moves: 0, accuracy: 0}}
    for (const side of ["w", "b"]) for (const c of CLASSES) sides[side][c] = 0
    for (const n of pathTo(lineEnd(tree.root))) {
        const before = n.parent, side = n.move.color
        if (before.score === null || n.score === null) continue
        const sign = side === "w" ? 1 : -1
        const drop = Math.max(0, sign * (winChance(before.score) - winChance(n.score)))
        const best = !!(before.best && before.best[0] === n.move.lan)
        const kind = classOf(drop, best)
        sides[side].moves++
        sides[side].accuracy += moveAccuracy(best ? 0 : drop)
        sides[side][kind]++
        n.nags = n.nags.filter((g) => g > 6)
        if (CLASS_NAG[kind]) n.nags.unshift(CLASS_NAG[kind])
        if ((kind === "mistake" || kind === "blunder") && before.best && before.best.length) {
            const better = lineSan(before.fen, before.best.slice(0, 8))
            const note = `${CLASS_WORD[kind]}. Better was ${better.split(" ").find((w) => !/^\d/.test(w))}.`
            if (!n.comment.includes(note)) n.comment = n.comment ? `${n.comment} ${note}` : note
            let at = before
            for (const uci of before.best.slice(0, 8)) {
                at = play(at, uci)
                if (!at) break
            }
        }
    }
    for (const side of ["w", "b"]) {
        const s = sides[side]
        s.accuracy = s.moves ? Math.round((s.accuracy / s.moves) * 10) / 10 : null
    }
    return sides
}
