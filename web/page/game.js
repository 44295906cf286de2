// The game's flow, with no page and no engine: how a position ends a game, what
// a flag, a resignation or a draw offer makes of it, and what Take back removes.
// app.js carries these out in its transitions.
import {Chess} from "./vendor/chess.js/chess.js"
import {acceptsDraw, cannotMate} from "./helpers.js"
import {lineEnd, pathTo} from "./tree.js"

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
