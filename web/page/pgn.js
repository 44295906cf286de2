// PGN: written here, variations included (chess.js writes the main line only);
// read with chess.js, main line only.
import {Chess} from "./vendor/chess.js/chess.js"
import {START} from "./helpers.js"
import {movetext} from "./tree.js"

const SEVEN = ["Event", "Site", "Date", "Round", "White", "Black", "Result"]

function today() {
    const d = new Date()
    return `${d.getFullYear()}.${String(d.getMonth() + 1).padStart(2, "0")}.${String(d.getDate()).padStart(2, "0")}`
}

// The tags, the seven first; an imported game's own tags win over the page's,
// but the result and the start position are always the tree's own.
export function pgnText(tree, {result = "*", white = "?", black = "?", timeControl = "", headers = {}} = {}) {
    const tags = {Event: "Skarvolin web game", Site: "skarvolin-web", Date: today(), Round: "?", White: white, Black: black}
    for (const [tag, value] of Object.entries(headers)) if (!["Result", "SetUp", "FEN"].includes(tag)) tags[tag] = value
    tags.Result = result
    if (timeControl) tags.TimeControl = timeControl
    if (tree.startFen !== START) {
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

// A game read from PGN: {startFen, moves (chess.js moves), result, headers},
// or {error}.
export function readPgn(text) {
    const chess = new Chess()
    try {
        chess.loadPgn(text)
    } catch (e) {
        return {error: e.message}
    }
    const moves = chess.history({verbose: true})
    const all = chess.getHeaders()
    // chess.js fills the tags a PGN lacks with "?": only those it gave are kept.
    const headers = Object.fromEntries(Object.entries(all).filter(([, v]) => !/^[?.]*$/.test(v)))
    while (chess.undo()) {}
    return {startFen: chess.fen(), moves, result: all.Result || "*", headers}
}
