// The game as a tree of moves: each node is a position, its first child the
// main line from there and the others its variations. A move played from an
// earlier position starts a variation; nothing already played is dropped.
import {Chess} from "./vendor/chess.js/chess.js"
import {uciMove} from "./helpers.js"

let nextId = 1

function node(parent, move, fen) {
    return {id: nextId++, parent, move, fen, children: [], score: null}
}

export function newTree(startFen) {
    return {startFen, root: node(null, null, startFen)}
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

// As plain data for storage: UCI moves, nested, with the plotted scores.
export function toData(tree, shown) {
    const write = (n) => ({m: n.move ? n.move.lan : null, s: n.score, c: n.children.map(write), v: n === shown || undefined})
    return {startFen: tree.startFen, root: write(tree.root)}
}

// The tree back from toData, with the node that was shown; null if any move
// of it is illegal.
export function fromData(data) {
    const tree = newTree(data.startFen)
    let shown = tree.root
    const read = (into, d) => {
        into.score = d.s ?? null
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

// The PGN movetext of the whole tree, variations in parentheses after the move
// they stand for, and the result at the end.
export function movetext(tree, result) {
    const words = []
    const number = (parentFen) => Number(parentFen.split(" ")[5])
    const moveWord = (n, forceNumber) => {
        const fen = n.parent.fen
        if (n.move.color === "w") return `${number(fen)}. ${n.move.san}`
        return forceNumber ? `${number(fen)}... ${n.move.san}` : n.move.san
    }
    // The line from at: its main move, the alternatives to that move, then on.
    const line = (at, forceNumber) => {
        while (at.children.length) {
            const [main, ...others] = at.children
            words.push(moveWord(main, forceNumber))
            for (const other of others) {
                words.push(`(${moveWord(other, true)}`)
                line(other, false)
                words[words.length - 1] += ")"
            }
            forceNumber = others.length > 0
            at = main
        }
    }
    line(tree.root, true)
    words.push(result)
    return words.join(" ")
}
