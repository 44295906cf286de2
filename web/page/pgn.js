// PGN, variations included both ways: chess.js reads the tags and checks the
// main line; the movetext, variations and all, is read into the tree here
// (chess.js keeps the main line only).
import {Chess, readRights, rightsField, startNumberOf, validateFen} from "./rules.js"
import {START} from "./helpers.js"
import {movetext, newTree, play} from "./tree.js"

const SEVEN = ["Event", "Site", "Date", "Round", "White", "Black", "Result"]

function today() {
    const d = new Date()
    return `${d.getFullYear()}.${String(d.getMonth() + 1).padStart(2, "0")}.${String(d.getDate()).padStart(2, "0")}`
}

// The tags, the seven first; an imported game's own tags win over the page's,
// but the result and the start position are always the tree's own.
export function pgnText(tree, {result = "*", white = "?", black = "?", timeControl = "", headers = {}} = {}) {
    const tags = {Event: "Skarvolin web game", Site: "skarvolin-web", Date: today(), Round: "?", White: white, Black: black}
    for (const [tag, value] of Object.entries(headers)) if (!["Result", "SetUp", "FEN", "Variant"].includes(tag)) tags[tag] = value
    tags.Result = result
    if (timeControl) tags.TimeControl = timeControl
    // A Chess960 game always names its start, in Shredder-FEN (HAha).
    if (tree.chess960) tags.Variant = "Chess960"
    if (tree.startFen !== START || tree.chess960) {
        tags.SetUp = "1"
        tags.FEN = tree.startFen
    }
    const order = [...SEVEN, ...Object.keys(tags).filter((t) => !SEVEN.includes(t))]
    const quote = (v) => String(v).replace(/\\/g, "\\\\").replace(/"/g, '\\"')
    const header = order.filter((t) => t in tags).map((t) => `[${t} "${quote(tags[t])}"]`).join("\n")
    return `${header}\n\n${wrap(movetext(tree, result))}`
}

// PGN lines stay under 80 characters.
function wrap(text) {
    const lines = []
    let line = ""
    for (const word of text.split(" ")) {
        if (line && line.length + 1 + word.length > 79) {
            lines.push(line)
            line = word
        } else line = line ? `${line} ${word}` : word
    }
    if (line) lines.push(line)
    return lines.join("\n")
}

// A game read from PGN: {tree, shown (the main line's last node), plies (of the
// main line), result, headers}, or {error}.
export function readPgn(text) {
    // A game of another variant is not misread as standard chess.
    const variant = text.match(/^\s*\[Variant\s+"([^"]*)"\s*\]/im)
    if (variant && CHESS960.test(variant[1].trim())) return read960(text)
    if (variant && !/^(standard|chess)?$/i.test(variant[1].trim()))
        return {error: `this is a game of ${variant[1]}; the page plays standard chess and Chess960 only`}
    const chess = new Chess()
    try {
        chess.loadPgn(text)
    } catch (e) {
        return {error: e.message}
    }
    const all = chess.getHeaders()
    // chess.js fills the tags a PGN lacks with "?": only those it gave are kept.
    const headers = Object.fromEntries(Object.entries(all).filter(([, v]) => !/^[?.]*$/.test(v)))
    const plies = chess.history().length
    while (chess.undo()) {}
    const read = readMovetext(chess.fen(), text)
    if (read.error) return read
    return {...read, plies, result: all.Result || "*", headers}
}

// The names a Chess960 game's Variant tag goes by.
const CHESS960 = /^(chess ?960|fischerandom|fischer ?random( chess)?|freestyle)$/i

// The tags of a PGN's header, as written (its escapes read).
function readTags(text) {
    const tags = {}
    const header = text.match(/^\s*(\[[^\]\n]*\]\s*)*/)[0]
    for (const [, tag, value] of header.matchAll(/\[\s*(\w+)\s+"((?:[^"\\]|\\.)*)"\s*\]/g))
        tags[tag] = value.replace(/\\(.)/g, "$1")
    return tags
}

// A Chess960 game (chess.js reads no such PGN): its tags read here, its start
// from the FEN tag, whose castling field may be Shredder-FEN or X-FEN (KQkq
// for the outermost rooks), then its movetext; the tree a Chess960 one, with
// its start number if it starts from one of the 960.
function read960(text) {
    const tags = readTags(text)
    if (!tags.FEN) return {error: "a Chess960 game needs its start position (a FEN tag)"}
    const fields = tags.FEN.trim().split(/\s+/)
    const rights = fields.length >= 3 && readRights(fields[0], fields[2])
    if (!rights || rights.error) return {error: `bad FEN tag: ${rights ? rights.error : "too few fields"}`}
    fields[2] = rightsField(rights.rights)
    const check = validateFen(fields.join(" "))
    if (!check.ok) return {error: `bad FEN tag: ${check.error}`}
    const startFen = new Chess(fields.join(" ")).fen()
    const read = readMovetext(startFen, text)
    if (read.error) return read
    read.tree.chess960 = true
    read.tree.number = startNumberOf(startFen)
    let plies = 0
    for (let at = read.tree.root; at.children.length; at = at.children[0]) plies++
    const headers = Object.fromEntries(Object.entries(tags).filter(([, v]) => !/^[?.]*$/.test(v)))
    return {...read, plies, result: tags.Result || "*", headers}
}

// The suffixes of a move as the NAGs they stand for.
const SUFFIXES = {"!": 1, "?": 2, "!!": 3, "??": 4, "!?": 5, "?!": 6}

// The words of a movetext: {move}, {comment}, {nag}, "(" and ")"; move numbers
// and the result are passed over.
function movetextWords(text) {
    const body = text.replace(/^\s*(\[[^\]\n]*\]\s*)*/, "")
    const words = []
    const pattern = /\{[^}]*\}|;[^\n]*|\$\d+|[()]|[^\s(){};]+/g
    for (const [word] of body.matchAll(pattern)) {
        if (word[0] === "{" || word[0] === ";") {
            const comment = word.slice(1, word[0] === "{" ? -1 : undefined).replace(/\s+/g, " ").trim()
            if (comment) words.push({comment})
            continue
        }
        if (word[0] === "$") {
            words.push({nag: Number(word.slice(1))})
            continue
        }
        if (/^(1-0|0-1|1\/2-1\/2|\*)$/.test(word)) break
        if (word === "(" || word === ")") {
            words.push(word)
            continue
        }
        const [, move, suffix] = word.replace(/^\d+\.+/, "").match(/^(.*?)([!?]*)$/)
        if (move) words.push({move})
        if (SUFFIXES[suffix]) words.push({nag: SUFFIXES[suffix]})
    }
    return words
}

// The movetext as a tree from startFen: a variation, in parentheses after a
// move, is another move from the position before it.
export function readMovetext(startFen, text) {
    const tree = newTree(startFen)
    let at = tree.root
    let last = null // the last move read at this level
    let shown = null // the main line's end
    const stack = []
    let before = "" // a comment at a variation's start, for its first move
    for (const word of movetextWords(text)) {
        if (word.comment !== undefined) {
            if (last) last.comment = last.comment ? `${last.comment} ${word.comment}` : word.comment
            else if (!stack.length && at === tree.root) tree.root.comment = word.comment
            else before = before ? `${before} ${word.comment}` : word.comment
        } else if (word.nag !== undefined) {
            if (last && word.nag <= 255 && !last.nags.includes(word.nag)) last.nags.push(word.nag)
        } else if (word === "(") {
            if (!last) return {error: "a variation before any move"}
            stack.push({at, last})
            at = last.parent
            last = null
        } else if (word === ")") {
            if (!stack.length) return {error: "a ) with no ( before it"}
            ;({at, last} = stack.pop())
        } else {
            let move
            try {
                move = new Chess(at.fen).move(word.move)
            } catch (e) {
                return {error: `illegal move ${word.move}${stack.length ? " in a variation" : ""}`}
            }
            last = play(at, move)
            if (before) last.before = before
            before = ""
            at = last
            if (!stack.length) shown = last
        }
    }
    if (stack.length) return {error: "a variation is not closed"}
    return {tree, shown: shown ?? tree.root}
}