// The game as a tree of moves: each node is a position, its first child the
// main line from there and the others its variations. A move played from an
// earlier position starts a variation; nothing already played is dropped.
import {Chess} from "./rules.js"
import {uciMove} from "./helpers.js"

let nextId = 1

function node(parent, move, fen) {
    // comment: the text after the move; before: one before it (at a variation's
    // start); nags: its annotations as PGN numbers.
    // score, chance, best: White's centipawns and chances there, and the
    // engine's line from there (UCI), as a search or a review found them;
    // classed: the class the last review gave the move to here.
    return {id: nextId++, parent, move, fen, children: [], score: null, chance: null, best: null, comment: "", before: "",
        nags: [], classed: null}
}

// chess960: a Chess960 game (its positions in Shredder-FEN), from start number
// number (0 to 959) or, number null, from a position of another start.
export function newTree(startFen, {chess960 = false, number = null} = {}) {
    return {startFen, root: node(null, null, startFen), chess960, number: chess960 ? number : null}
}

// The child of at reached by the move (a chess.js move or a UCI text), made if
// it is new; null if the move is illegal there.
export function play(at, move) {
    const chess = new Chess(at.fen)
    let made
    try {
        made = chess.move(typeof move === "string" ? uciMove(move) : {from: move.from, to: move.to, promotion: move.promotion})
    } catch (e) {
        return null
    }
    const known = at.children.find((c) => c.move.lan === made.lan)
    if (known) return known
    const child = node(at, made, chess.fen())
    at.children.push(child)
    return child
}

// The nodes from the first move to n, in order.
export function pathTo(n) {
    const path = []
    for (let at = n; at.parent; at = at.parent) path.push(at)
    return path.reverse()
}

// The end of the line through n: its first children followed to the last.
export function lineEnd(n) {
    let at = n
    while (at.children.length) at = at.children[0]
    return at
}

// The main line's nodes after the root.
export function mainLine(tree) {
    return pathTo(lineEnd(tree.root))
}

export function plyOf(n) {
    return pathTo(n).length
}

// Removes n and everything after it.
export function cut(n) {
    if (!n.parent) return
    n.parent.children = n.parent.children.filter((c) => c !== n)
}

// Makes n's line the main one at every fork up to the root.
export function promote(n) {
    for (let at = n; at.parent; at = at.parent) {
        const siblings = at.parent.children
        siblings.splice(siblings.indexOf(at), 1)
        siblings.unshift(at)
    }
}

export function find(tree, id) {
    const stack = [tree.root]
    while (stack.length) {
        const n = stack.pop()
        if (n.id === id) return n
        stack.push(...n.children)
    }
    return null
}

// As plain data for storage: UCI moves, nested, with the plotted scores and
// what a review found (the chances, the engine's line, the move's class).
export function toData(tree, shown) {
    const write = (n) => ({m: n.move ? n.move.lan : null, s: n.score, c: n.children.map(write), v: n === shown || undefined,
        k: n.comment || undefined, b: n.before || undefined, g: n.nags.length ? n.nags : undefined,
        w: n.chance ?? undefined, p: n.best && n.best.length ? n.best : undefined, r: n.classed || undefined})
    const data = {startFen: tree.startFen, root: write(tree.root)}
    if (tree.chess960) Object.assign(data, {chess960: true, number: tree.number})
    return data
}

// The tree back from toData, with the node that was shown; null if any move
// of it is illegal.
export function fromData(data) {
    const number = Number.isInteger(data.number) && data.number >= 0 && data.number <= 959 ? data.number : null
    const tree = newTree(data.startFen, {chess960: data.chess960 === true, number})
    let shown = tree.root
    const read = (into, d) => {
        into.score = d.s ?? null
        into.chance = typeof d.w === "number" ? d.w : null
        into.best = Array.isArray(d.p) && d.p.every((m) => typeof m === "string") ? d.p : null
        into.classed = typeof d.r === "string" ? d.r : null
        into.comment = typeof d.k === "string" ? d.k : ""
        into.before = typeof d.b === "string" ? d.b : ""
        into.nags = Array.isArray(d.g) ? d.g.filter((g) => Number.isInteger(g) && g >= 0 && g <= 255) : []
        if (d.v) shown = into
        for (const c of d.c || []) {
            const child = play(into, c.m)
            if (!child) throw new Error(`illegal move ${c.m}`)
            read(child, c)
        }
    }
    try {
        new Chess(data.startFen)
        read(tree.root, data.root)
    } catch (e) {
        return null
    }
    return {tree, shown}
}

// A comment as PGN writes it: in braces, which it cannot hold itself.
const braced = (text) => `{${text.replace(/[{}]/g, "")}}`

// The PGN movetext of the whole tree, variations in parentheses after the move
// they stand for, each move with its NAGs and comment, and the result at the end.
// A black move after a comment or a variation gets its number again.
export function movetext(tree, result) {
    const words = []
    const number = (parentFen) => Number(parentFen.split(" ")[5])
    const moveWords = (n, forceNumber) => {
        const fen = n.parent.fen
        let word = n.move.san
        if (n.move.color === "w") word = `${number(fen)}. ${word}`
        else if (forceNumber) word = `${number(fen)}... ${word}`
        words.push(word, ...n.nags.map((g) => `$${g}`))
        if (n.comment) words.push(braced(n.comment))
    }
    // The line from at: its main move, the alternatives to that move, then on.
    const line = (at, forceNumber) => {
        while (at.children.length) {
            const [main, ...others] = at.children
            moveWords(main, forceNumber)
            for (const other of others) {
                words.push("(")
                if (other.before) words.push(braced(other.before))
                moveWords(other, true)
                line(other, !!other.comment)
                words.push(")")
            }
            forceNumber = others.length > 0 || !!main.comment
            at = main
        }
    }
    if (tree.root.comment) words.push(braced(tree.root.comment))
    line(tree.root, true)
    words.push(result)
    let text = ""
    for (const w of words) text += !text || text.endsWith("(") || w === ")" ? w : ` ${w}`
    return text
}
