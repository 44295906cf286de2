// The rules on the page: chess.js for standard chess, and for Chess960 the same
// chess.js with castling of its own on top. A position is a Chess960 one when
// its FEN's castling field names the rooks' files (Shredder-FEN: HAha, HFhf);
// the page writes every Chess960 position so, and the engine reads it so with
// UCI_Chess960. A position with no castling right left plays the same by both
// rules, and chess.js alone takes it. Castling in Chess960 is the king's move
// onto its own rook (e1h1, as the engine writes it): after it the king stands
// on the g or c file and the rook beside it on the f or d file.
import {Chess as ChessJs, validateFen as validateStandardFen} from "./vendor/chess.js/chess.js"

const FILES = "abcdefgh"
const fileOf = (square) => FILES.indexOf(square[0])
const squareAt = (file, rank) => FILES[file] + rank
const backRank = (color) => (color === "w" ? "1" : "8")
const other = (color) => (color === "w" ? "b" : "w")

// ---- Start positions --------------------------------------------------------------

// The knights' two squares among the five left once the bishops and the queen
// stand, by the start number's last digit (0 to 9).
const KNIGHTS = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 2], [1, 3], [1, 4], [2, 3], [2, 4], [3, 4]]

// White's first rank of start number n (0 to 959, 518 the standard array), as
// letters from a to h: the light-squared bishop by n mod 4 (b, d, f, h), the
// dark-squared one by the next quotient mod 4 (a, c, e, g), the queen on one of
// the six squares left by the next mod 6, the knights on two of the five left
// by what remains, and on the last three the rook, the king and the rook.
export function startRank(n) {
    if (!Number.isInteger(n) || n < 0 || n > 959) return null
    const rank = Array(8).fill(null)
    rank[2 * (n % 4) + 1] = "B"
    n = Math.floor(n / 4)
    rank[2 * (n % 4)] = "B"
    n = Math.floor(n / 4)
    const empty = () => rank.flatMap((p, i) => (p ? [] : [i]))
    rank[empty()[n % 6]] = "Q"
    n = Math.floor(n / 6)
    const left = empty()
    for (const k of KNIGHTS[n]) rank[left[k]] = "N"
    const [rookA, king, rookB] = empty()
    rank[rookA] = "R"
    rank[king] = "K"
    rank[rookB] = "R"
    return rank.join("")
}

// The FEN of start number n, its castling field in Shredder-FEN.
export function startFen(n) {
    const rank = startRank(n)
    if (!rank) return null
    const rooks = [rank.lastIndexOf("R"), rank.indexOf("R")].map((f) => FILES[f])
    const castling = rooks.join("").toUpperCase() + rooks.join("")
    return `${rank.toLowerCase()}/pppppppp/8/8/8/8/PPPPPPPP/${rank} w ${castling} - 0 1`
}

export const randomStart = () => Math.floor(Math.random() * 960)

// The number of the start fen is, or null if it is none of the 960.
export function startNumberOf(fen) {
    for (let n = 0; n < 960; n++) if (startFen(n) === fen) return n
    return null
}

// ---- Castling rights ----------------------------------------------------------------

// Whether fen's castling field is Shredder-FEN's (rooks' files), which marks a
// Chess960 position.
export function isChess960Fen(fen) {
    const castling = String(fen).trim().split(/\s+/)[2]
    return !!castling && /[a-hA-H]/.test(castling)
}

// The pieces of a FEN's first field, {square: "wK"...}; null if it is no board.
function boardOf(placement) {
    const rows = placement.split("/")
    if (rows.length !== 8) return null
    const pieces = {}
    for (let r = 0; r < 8; r++) {
        let file = 0
        for (const c of rows[r]) {
            if (/[1-8]/.test(c)) file += Number(c)
            else if (/[pnbrqkPNBRQK]/.test(c)) {
                if (file > 7) return null
                pieces[squareAt(file, 8 - r)] = (c === c.toUpperCase() ? "w" : "b") + c.toUpperCase()
                file++
            } else return null
        }
        if (file !== 8) return null
    }
    return pieces
}

// A castling field (Shredder-FEN, or X-FEN's KQkq for the outermost rook on
// that side of the king) read on the board: {rights: {w: [files], b: [files]}}
// with each right's rook file, or {error}. A right needs its side's king on its
// first rank and a rook of its side on the right's file there, one right at
// most on each side of the king.
export function readRights(placement, field) {
    const pieces = boardOf(placement)
    if (!pieces) return {error: "the board is not eight rows of eight squares"}
    const rights = {w: [], b: []}
    if (field === "-") return {rights}
    for (const letter of field) {
        const color = letter === letter.toUpperCase() ? "w" : "b"
        const rank = backRank(color)
        const kingFile = [...FILES].findIndex((f) => pieces[f + rank] === color + "K")
        if (kingFile < 0) return {error: `a castling right for ${color === "w" ? "White" : "Black"} with no king on its first rank`}
        const rooks = [...FILES].map((f, i) => i).filter((i) => pieces[squareAt(i, rank)] === color + "R")
        let file
        const l = letter.toLowerCase()
        if (l === "k") file = rooks.filter((i) => i > kingFile).pop()
        else if (l === "q") file = rooks.find((i) => i < kingFile)
        else if (/[a-h]/.test(l)) file = fileOf(l)
        else return {error: `no castling right is written ${letter}`}
        if (file === undefined || !rooks.includes(file)) return {error: `castling right ${letter} has no rook`}
        const side = file > kingFile ? 1 : -1
        if (rights[color].some((f) => (fileOf(f) > kingFile ? 1 : -1) === side)) return {error: `two castling rights on one side (${field})`}
        rights[color].push(FILES[file])
    }
    return {rights}
}

// The castling field in Shredder-FEN: White's files in capitals, each side's
// towards h first; "-" if none is left.
export function rightsField(rights) {
    const side = (color) => [...rights[color]].sort().reverse().join("")
    return side("w").toUpperCase() + side("b") || "-"
}

// A FEN whose KQkq rights are X-FEN's for a Chess960 position (a right whose
// king or rook stands off its standard square, e1 and h1 for K...) in
// Shredder-FEN; null for any other FEN, which reads as it is.
export function fromXFen(fen) {
    const fields = String(fen).trim().split(/\s+/)
    if (fields.length < 3 || !/^[KQkq]+$/.test(fields[2])) return null
    const pieces = boardOf(fields[0])
    if (!pieces) return null
    const standard = [...fields[2]].every((letter) => {
        const color = letter === letter.toUpperCase() ? "w" : "b", rank = backRank(color)
        return pieces["e" + rank] === color + "K" && pieces[(/[Kk]/.test(letter) ? "h" : "a") + rank] === color + "R"
    })
    const read = readRights(fields[0], fields[2])
    if (standard || read.error) return null
    fields[2] = rightsField(read.rights)
    return fields.join(" ")
}

// fen with its castling field replaced.
const withCastling = (fen, field) => {
    const f = fen.split(" ")
    f[2] = field
    return f.join(" ")
}

// ---- FEN checks -----------------------------------------------------------------------

// chess.js's check of a FEN, {ok, error}, which in Chess960 form checks the
// castling field on the board first.
export function validateFen(fen) {
    if (!isChess960Fen(fen)) return validateStandardFen(fen)
    const fields = String(fen).trim().split(/\s+/)
    const read = readRights(fields[0], fields[2])
    if (read.error) return {ok: false, error: `Invalid FEN: ${read.error}`}
    return validateStandardFen(withCastling(fields.join(" "), "-"))
}

// ---- A Chess960 game ------------------------------------------------------------------

// A Chess960 position and the game to it, answering what the page asks of
// chess.js: the ordinary moves are chess.js's on the position without castling
// rights, the castling moves and the rights are kept here.
class Chess960 {
    constructor(fen) {
        const check = validateFen(fen)
        if (!check.ok) throw new Error(check.error)
        this.chess960 = true
        const fields = fen.trim().split(/\s+/)
        this._rights = readRights(fields[0], fields[2]).rights
        this._inner = new ChessJs(withCastling(fields.join(" "), "-"))
        this._past = [] // {fen, move} of each move played here, oldest first
    }

    _fenOf(innerFen, rights) {
        return withCastling(innerFen, rightsField(rights))
    }

    fen() {
        return this._fenOf(this._inner.fen(), this._rights)
    }

    turn() { return this._inner.turn() }
    board() { return this._inner.board() }
    get(square) { return this._inner.get(square) }
    findPiece(piece) { return this._inner.findPiece(piece) }
    inCheck() { return this._inner.inCheck() }
    isCheck() { return this._inner.isCheck() }
    isAttacked(square, by) { return this._inner.isAttacked(square, by) }
    moveNumber() { return this._inner.moveNumber() }
    isDrawByFiftyMoves() { return this._inner.isDrawByFiftyMoves() }
    isInsufficientMaterial() { return this._inner.isInsufficientMaterial() }
    // No castling leads out of check, so chess.js's mates are mates.
    isCheckmate() { return this._inner.isCheckmate() }
    isStalemate() { return !this.inCheck() && this._legal().length === 0 }

    // The position's key for repetitions: the board, the side, the rights and
    // the en passant square (chess.js writes one only when it can be taken).
    _key(fen) { return fen.split(" ").slice(0, 4).join(" ") }

    isThreefoldRepetition() {
        const now = this._key(this.fen())
        return this._past.filter((p) => this._key(p.fen) === now).length >= 2
    }

    isDraw() {
        return this.isDrawByFiftyMoves() || this.isStalemate() || this.isInsufficientMaterial() || this.isThreefoldRepetition()
    }

    isGameOver() { return this.isCheckmate() || this.isDraw() }

    // The rights after a move: none for a side whose king moved, none for a
    // rook that moved or was taken.
    _rightsAfter(move) {
        const rights = {w: [...this._rights.w], b: [...this._rights.b]}
        const drop = (color, square) => {
            if (square[1] === backRank(color)) rights[color] = rights[color].filter((f) => f !== square[0])
        }
        if (move.piece === "k") rights[move.color] = []
        else drop(move.color, move.from)
        drop(other(move.color), move.to)
        return rights
    }

    // The castling moves open to the side to move.
    _castlings() {
        const color = this.turn(), rank = backRank(color), enemy = other(color)
        if (!this._rights[color].length || this.inCheck()) return []
        const king = this.findPiece({type: "k", color})[0]
        const moves = []
        for (const rookFile of this._rights[color]) {
            const kingFile = fileOf(king), rf = fileOf(rookFile)
            const short = rf > kingFile
            const kingTo = short ? 6 : 2, rookTo = short ? 5 : 3
            // Every square the king and the rook cross or reach is empty but for them.
            const low = Math.min(kingFile, rf, kingTo, rookTo), high = Math.max(kingFile, rf, kingTo, rookTo)
            let clear = true
            for (let f = low; f <= high; f++)
                if (f !== kingFile && f !== rf && this.get(squareAt(f, rank))) clear = false
            if (!clear) continue
            // No square the king crosses is attacked...
            const step = kingTo > kingFile ? 1 : -1
            let safe = true
            for (let f = kingFile + step; f !== kingTo + step && kingFile !== kingTo; f += step)
                if (this.isAttacked(squareAt(f, rank), enemy)) safe = false
            if (!safe) continue
            // ...and the king is not in check where it lands (the rook may have
            // hidden its square from a piece behind it).
            const after = this._castledFen(king, squareAt(rf, rank), squareAt(kingTo, rank), squareAt(rookTo, rank))
            const castled = new ChessJs(after)
            if (castled.isAttacked(squareAt(kingTo, rank), enemy)) continue
            const suffix = castled.isCheckmate() ? "#" : castled.inCheck() ? "+" : ""
            moves.push({color, piece: "k", from: king, to: squareAt(rf, rank), flags: short ? "k" : "q",
                san: (short ? "O-O" : "O-O-O") + suffix, lan: king + squareAt(rf, rank), before: this.fen(),
                after: this._fenOf(after, {...this._rights, [color]: []}), kingTo: squareAt(kingTo, rank)})
        }
        return moves
    }

    // The position after castling, with chess.js's castling field ("-").
    _castledFen(king, rook, kingTo, rookTo) {
        const inner = new ChessJs(this._inner.fen())
        const color = this.turn()
        inner.remove(king)
        inner.remove(rook)
        inner.put({type: "k", color}, kingTo)
        inner.put({type: "r", color}, rookTo)
        const fields = inner.fen().split(" ")
        fields[1] = other(color)
        fields[3] = "-"
        fields[4] = String(Number(fields[4]) + 1)
        if (color === "b") fields[5] = String(Number(fields[5]) + 1)
        return fields.join(" ")
    }

    // Every legal move, as chess.js describes its moves (castling: the king
    // onto its rook, flags k or q, kingTo its square after it).
    _legal() {
        const before = this.fen()
        const ordinary = this._inner.moves({verbose: true}).map((m) => {
            const {color, piece, from, to, captured, promotion, flags, san, lan} = m
            const move = {color, piece, from, to, flags, san, lan, before}
            if (captured) move.captured = captured
            if (promotion) move.promotion = promotion
            move.after = this._fenOf(m.after, this._rightsAfter(move))
            return move
        })
        return [...ordinary, ...this._castlings()]
    }

    moves({verbose = false, square = undefined} = {}) {
        const moves = this._legal().filter((m) => !square || m.from === square)
        return verbose ? moves : moves.map((m) => m.san)
    }

    // A move as SAN ("O-O", "Nf3", chess.js's looser forms too) or {from, to,
    // promotion}; the move made, or an Error thrown as chess.js does.
    move(wanted) {
        const legal = this._legal()
        let move
        if (typeof wanted === "string") {
            const bare = (s) => s.replace(/[+#]+$/, "").replace(/^0-0-0$/, "O-O-O").replace(/^0-0$/, "O-O")
            move = legal.find((m) => bare(m.san) === bare(wanted.trim()))
            if (!move && !/^[0O]-[0O]/.test(wanted)) {
                // chess.js reads the looser forms (Ng1f3, e2e4) of an ordinary move.
                try {
                    const m = new ChessJs(this._inner.fen()).move(wanted)
                    move = legal.find((l) => l.lan === m.lan)
                } catch (e) {
                    move = undefined
                }
            }
        } else if (wanted) {
            move = legal.find((m) => m.from === wanted.from && m.to === wanted.to && (m.promotion || "") === (wanted.promotion || ""))
        }
        if (!move) throw new Error(`Invalid move: ${typeof wanted === "string" ? wanted : JSON.stringify(wanted)}`)
        this._past.push({fen: this.fen(), move})
        this._rights = readRights(move.after.split(" ")[0], move.after.split(" ")[2]).rights
        this._inner = new ChessJs(withCastling(move.after, "-"))
        return move
    }

    undo() {
        const last = this._past.pop()
        if (!last) return null
        const fields = last.fen.split(" ")
        this._rights = readRights(fields[0], fields[2]).rights
        this._inner = new ChessJs(withCastling(last.fen, "-"))
        return last.move
    }

    history({verbose = false} = {}) {
        return this._past.map((p) => (verbose ? p.move : p.move.san))
    }
}

// The rules of fen: chess.js for a standard position (the start when no fen is
// given), Chess960's above for a FEN in Shredder-FEN form. new Chess(fen) as
// with chess.js.
export function Chess(fen) {
    if (fen !== undefined && isChess960Fen(fen)) return new Chess960(fen)
    return fen === undefined ? new ChessJs() : new ChessJs(fen)
}

// ---- Castling from the board and the move box ------------------------------------------

// The moves a person means by taking the piece on from to the square to: the
// legal moves so (a Chess960 castling is the king onto its rook); and in
// Chess960 a king's step of two squares along its rank to where a castling
// puts it, when that is no ordinary move (the castling that puts it there,
// then). A king that castles by one square or none castles onto its rook only.
export function movesTo(chess, from, to) {
    const moves = chess.moves({square: from, verbose: true})
    const exact = moves.filter((m) => m.to === to)
    if (exact.length || !chess.chess960) return exact
    return moves.filter((m) => m.kingTo === to && m.from[1] === to[1] && Math.abs(fileOf(to) - fileOf(from)) === 2)
}

// The squares a piece on from may be taken to (movesTo's).
export function targetsFrom(chess, from) {
    const squares = new Set()
    for (const m of chess.moves({square: from, verbose: true})) {
        squares.add(m.to)
        if (m.kingTo && movesTo(chess, from, m.kingTo).some((c) => c.lan === m.lan)) squares.add(m.kingTo)
    }
    return [...squares]
}
