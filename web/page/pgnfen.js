// PGN and FEN in and out: export, import, set up, copy.
import * as view from "./view.js"
import {Chess, fromXFen, isChess960Fen, startNumberOf} from "./rules.js"
import {newTree} from "./tree.js"
import {fenError, other} from "./game.js"
import {pgnText, readPgn} from "./pgn.js"
import {loadTree, showMessage, state} from "./state.js"
import {engine} from "./search.js"
import {ask, render} from "./app.js"

const $ = view.$

// ---- PGN and FEN --------------------------------------------------------------

export function currentPgn() {
    const names = {w: "?", b: "?"}
    if (state.clock) {
        names[state.person] = "You"
        names[other(state.person)] = engine.name
    }
    return pgnText(state.tree, {result: state.result, white: names.w, black: names.b,
        timeControl: state.timeControl, headers: state.headers})
}

export function clearPgnBox() {
    $("pgn").value = ""
    const link = $("download")
    if (link.href) URL.revokeObjectURL(link.href)
    link.removeAttribute("href")
    link.hidden = true
}

export function exportPgn() {
    const pgn = currentPgn()
    $("pgn").value = pgn
    const link = $("download")
    if (link.href) URL.revokeObjectURL(link.href)
    link.href = URL.createObjectURL(new Blob([pgn + "\n"], {type: "application/x-chess-pgn"}))
    link.hidden = false
}


// A game in progress is replaced only if the person says so, in the page's own
// dialog; no, and it goes on as it was.
const mayReplaceGame = async (what) => state.mode !== "play" || (await ask(`Abandon the game in progress for ${what}?`))

export async function importPgn() {
    const game = readPgn($("pgn").value)
    if (game.error) {
        showMessage(`Bad PGN: ${game.error}`)
        return
    }
    if (!(await mayReplaceGame("the imported game"))) return
    loadTree(game.tree, game.shown, `Game imported (${game.plies} half-moves, result ${game.result}).`,
        game.result, game.headers)
}

export async function setupFen() {
    const typed = $("fen").value.trim()
    const fen = fromXFen(typed) || typed
    const error = fenError(fen)
    if (error) {
        showMessage(`Bad FEN: ${error}`)
        return
    }
    if (!(await mayReplaceGame("this position"))) return
    // A FEN in Shredder-FEN form (HAha), or in X-FEN's KQkq for rooks or a king
    // off the standard squares, sets up a Chess960 position.
    const start = new Chess(fen).fen()
    const tree = newTree(start, {chess960: isChess960Fen(start), number: startNumberOf(start)})
    clearPgnBox()
    loadTree(tree, tree.root, "Position set up from the FEN.")
}

// The clipboard where the browser gives it (a page on 127.0.0.1 is a secure
// context), else the text selected for Ctrl-C.
export async function copy(text, what) {
    try {
        await navigator.clipboard.writeText(text)
        state.note = `${what} copied.`
    } catch (e) {
        $("pgn").value = text
        $("pgn").select()
        state.note = `${what} selected in the PGN box: Ctrl-C copies it.`
    }
    render()
}
