// The game's flow, with no page and no engine: how a position ends a game, what
// a flag, a resignation or a draw offer makes of it, and what Take back removes.
// app.js carries these out in its transitions.
import {Chess, movesTo, validateFen} from "./rules.js"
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

// What is wrong with a FEN as a position to play from, or null: chess.js's
// checks, and the side not to move in check (its king could be taken).
export function fenError(fen) {
    const check = validateFen(fen)
    if (!check.ok) return check.error
    const fields = fen.trim().split(/\s+/)
    fields[1] = fields[1] === "w" ? "b" : "w"
    fields[3] = "-"
    if (new Chess(fields.join(" ")).inCheck()) return `the side not to move (${NAMES[fields[1]]}) is in check`
    return null
}

// A move typed by the person in fen: SAN ("e4", "Nf3", "exd5", "O-O", "e8=Q",
// with or without + # ! ?), coordinates ("e2e4", "e7e8q", "e2-e4") or castling
// with zeros ("0-0"); the chess.js move, or null if it is no legal move there.
export function moveFromText(fen, text) {
    const chess = new Chess(fen)
    const word = text.trim().replace(/[+#!?]+$/, "").replace(/^0-0-0$/i, "O-O-O").replace(/^0-0$/i, "O-O")
    if (!word) return null
    const coordinates = word.toLowerCase().match(/^([a-h][1-8])-?x?([a-h][1-8])=?([qrbn])?$/)
    const moves = chess.moves({verbose: true})
    if (coordinates) {
        const [, from, to, promotion] = coordinates
        // In Chess960 the king's two-square step where it means castling (rules.js).
        const found = movesTo(chess, from, to).filter((m) => (m.promotion || "") === (promotion || (m.promotion ? "q" : "")))
        if (found.length) return found[0]
    }
    const san = (s) => s.replace(/[+#]$/, "")
    return moves.find((m) => san(m.san) === word) ||
        // "nf3" or "bxc3" typed in lower case: a piece's letter, if it names no pawn's move.
        moves.find((m) => san(m.san) === word[0].toUpperCase() + word.slice(1) && m.piece !== "p") || null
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
// logistic curve, even at 0, about 75 at +2.9 and 90 at +6. The review takes
// the engine's own win/draw/loss figures where it gave them (chanceFromWdl).
export const winChance = (cp) => 50 + 50 * (2 / (1 + Math.exp(-0.00368208 * cp)) - 1)

// White's expected score, 0 to 100, from the engine's wins, draws and losses
// per thousand for the side to move in fen.
export function chanceFromWdl(wdl, fen) {
    const [w, d, l] = wdl
    const own = (w + d / 2) / (w + d + l || 1) * 100
    return fen.split(" ")[1] === "w" ? own : 100 - own
}

// A reviewed position's chances for White: the engine's figures, else its score's.
export function chanceOf(n) {
    if (n.chance !== null && n.chance !== undefined) return n.chance
    return n.score === null || n.score === undefined ? null : winChance(n.score)
}

// The score and chances of a position the rules have ended (mate, stalemate, a
// repetition, fifty moves, a dead position): nothing left to search.
export function endScore(result) {
    if (result === "1-0") return {score: 1000, chance: 100}
    if (result === "0-1") return {score: -1000, chance: 0}
    return {score: 0, chance: 50}
}

// The classes of a move by the drop of its side's winning chances, and the
// NAG each writes: inaccuracy ?!, mistake ?, blunder ??.
export const CLASSES = ["best", "good", "inaccuracy", "mistake", "blunder"]
export const CLASS_NAG = {inaccuracy: 6, mistake: 2, blunder: 4}
const CLASS_WORD = {inaccuracy: "Inaccuracy", mistake: "Mistake", blunder: "Blunder"}
export const CLASS_OF_NAG = {6: "inaccuracy", 2: "mistake", 4: "blunder"}

// Each class's band of drops, in points of winning chances: from, to.
const BANDS = {good: [0, 5], inaccuracy: [5, 10], mistake: [10, 15], blunder: [15, Infinity]}

// How far past its band a drop may go and keep the class an earlier review gave
// the move. Two reviews at different times a position see different depths, and
// a drop near a band's edge would cross it either way: between 0.2 s and 1 s a
// position, on 623 moves of ten games, the drops differed by 0.35 points at the
// median, 2.0 at three moves in four, 3.9 at nine in ten, and 67 of the 155
// moves either review faulted changed class. Within the margin the new figures
// are no evidence against the old class, so it stays: a class changes only where
// the drop has moved by more than a budget's noise. Half a band at most, so that
// a kept class is never more than half a band from the drop's own.
export const CLASS_MARGIN = 2.5

// The class of a move whose side's chances dropped by drop points; best, the
// engine's own move there. before: the class an earlier review gave it, kept
// while the drop stays within CLASS_MARGIN of that class's band.
export function classOf(drop, best, before = null) {
    if (best) return "best"
    const kept = before === "best" ? "good" : before
    if (BANDS[kept] && drop >= BANDS[kept][0] - CLASS_MARGIN && drop < BANDS[kept][1] + CLASS_MARGIN) return kept
    return Object.keys(BANDS).findLast((c) => drop >= BANDS[c][0])
}

// A move's accuracy, 0 to 100, from the drop of its side's winning chances.
export const moveAccuracy = (drop) => Math.max(0, Math.min(100, 103.1668 * Math.exp(-0.04354 * drop) - 3.1669))

// A side's accuracy from its moves' accuracies and the swing of the game
// around each: the mean weighted by how much the chances moved there (a move
// in a sharp position counts more than one in a quiet one), averaged with the
// harmonic mean (one bad blunder is not drowned by many easy moves).
export function sideAccuracy(moves) {
    if (!moves.length) return null
    const weights = moves.reduce((sum, m) => sum + m.weight, 0)
    const weighted = moves.reduce((sum, m) => sum + m.accuracy * m.weight, 0) / weights
    const harmonic = moves.length / moves.reduce((sum, m) => sum + 1 / Math.max(m.accuracy, 1), 0)
    return (weighted + harmonic) / 2
}

// The swing of the chances in a window of the game round each position: their
// standard deviation, between 0.5 and 12.
function swings(chances) {
    const size = Math.max(2, Math.min(8, Math.round(chances.length / 10)))
    return chances.map((_, i) => {
        const from = Math.max(0, Math.min(i - Math.floor(size / 2), chances.length - size))
        const window = chances.slice(from, from + size)
        const mean = window.reduce((a, b) => a + b, 0) / window.length
        const sd = Math.sqrt(window.reduce((a, b) => a + (b - mean) ** 2, 0) / window.length)
        return Math.max(0.5, Math.min(12, sd))
    })
}

// Marks the main line of tree from the review's findings on its nodes (score:
// White's centipawns; chance: White's chances from the engine's figures; best:
// the engine's line from there, UCI; classed: the class an earlier review gave
// the move to it): each move's class as a NAG (its own ! ? marks replaced), kept
// on the node for the next review, and at a mistake or a blunder a comment and the better line
// as a variation. Answers, for each side, its accuracy and the count of each class.
export function markReview(tree) {
    const sides = {w: {moves: 0, accuracy: 0}, b: {moves: 0, accuracy: 0}}
    for (const side of ["w", "b"]) for (const c of CLASSES) sides[side][c] = 0
    const line = pathTo(lineEnd(tree.root))
    const chances = [tree.root, ...line].map((n) => chanceOf(n) ?? 50)
    const swing = swings(chances)
    const rated = {w: [], b: []}
    line.forEach((n, i) => {
        const before = n.parent, side = n.move.color
        const was = chanceOf(before), now = chanceOf(n)
        if (was === null || now === null) return
        const sign = side === "w" ? 1 : -1
        const drop = Math.max(0, sign * (was - now))
        const best = !!(before.best && before.best[0] === n.move.lan)
        const kind = classOf(drop, best, n.classed)
        n.classed = kind
        sides[side].moves++
        rated[side].push({accuracy: moveAccuracy(best ? 0 : drop), weight: swing[i]})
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
    })
    for (const side of ["w", "b"]) {
        const a = sideAccuracy(rated[side])
        sides[side].accuracy = a === null ? null : Math.round(a * 10) / 10
    }
    return sides
}

// The class the review gave the move to n (from its NAG), or null.
export function reviewClass(n) {
    const nag = (n.nags || []).find((g) => CLASS_OF_NAG[g])
    return nag ? CLASS_OF_NAG[nag] : null
}
