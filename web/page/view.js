// What the page draws: the board with its marks and arrows, the move list with
// its variations, the engine's lines, the evaluation bar, the score plot and
// the clocks. Each function draws from what it is given and keeps nothing.
import {Chessboard} from "./vendor/cm-chessboard/src/Chessboard.js"
import {Markers, MARKER_TYPE} from "./vendor/cm-chessboard/src/extensions/markers/Markers.js"
import {Arrows} from "./vendor/cm-chessboard/src/extensions/arrows/Arrows.js"
import {RightClickAnnotator} from "./vendor/cm-chessboard/src/extensions/right-click-annotator/RightClickAnnotator.js"
import {PromotionDialog} from "./vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js"
import {PLOT_CP_LIMIT, START, barShare, clockText, figurineSan, lineSan, nagText, scoreText} from "./helpers.js"

// The board's colours: cm-chessboard's themes, a class of its SVG.
export const BOARD_THEMES = ["default", "default-contrast", "green", "blue", "chess-club", "chessboard-js", "black-and-white"]

export const $ = (id) => document.getElementById(id)

// The piece sets: cm-chessboard's sprite, and the page's own (pieces-skarvolin.svg),
// each a file of the board's assets folder or relative to it.
export const PIECE_SETS = {standard: "pieces/standard.svg", skarvolin: "../../../pieces-skarvolin.svg"}
const ASSETS = "vendor/cm-chessboard/assets/"
// The engine's best move; an arrow type of its own, so that the person's
// arrows (the annotator's types) and it are cleared apart.
const ENGINE_ARROW = {class: "arrow-engine"}

function element(tag, className, text) {
    const e = document.createElement(tag)
    if (className) e.className = className
    if (text !== undefined) e.textContent = text
    return e
}

// The board: right button drags an arrow or clicks a circle (the annotator);
// a left click clears them.
export function createBoard(onInput, pieceSet = "standard") {
    const board = new Chessboard($("board"), {
        position: START,
        assetsUrl: ASSETS,
        style: {pieces: {file: PIECE_SETS[pieceSet] || PIECE_SETS.standard}, animationDuration: 150},
        extensions: [{class: Markers, props: {autoMarkers: MARKER_TYPE.frame}}, {class: Arrows},
            {class: RightClickAnnotator}, {class: PromotionDialog}]
    })
    board.enableMoveInput(onInput)
    board.context.addEventListener("mousedown", (e) => e.button === 0 && clearAnnotations(board))
    // The board takes no focus of its own (it keeps the pointer's presses): a
    // press on it leaves the box or list that had the keys, which go back to the game.
    for (const type of ["mousedown", "touchstart"]) {
        board.context.addEventListener(type, () => {
            if (document.activeElement && document.activeElement.matches("input, textarea, select")) document.activeElement.blur()
        })
    }
    return board
}

export function setBoardTheme(board, theme) {
    if (!BOARD_THEMES.includes(theme)) return
    const svg = $("board").querySelector("svg.cm-chessboard")
    board.props.style.cssClass = theme
    if (!svg) return
    svg.classList.remove(...BOARD_THEMES)
    svg.classList.add(theme)
}

// Another piece set: the board draws its pieces from the one sprite it keeps in
// the page, whose content is swapped (once the board's own load of it is in).
export async function setPieceSet(name) {
    const file = PIECE_SETS[name]
    const sprite = $("cm-chessboard-sprite")
    if (!file || !sprite || sprite.dataset.set === name) return
    sprite.dataset.set = name
    const response = await fetch(ASSETS + file)
    const text = await response.text()
    if (!sprite.firstChild) {
        await new Promise((resolve) => {
            const watch = new MutationObserver(() => {
                watch.disconnect()
                resolve()
            })
            watch.observe(sprite, {childList: true})
        })
    }
    if (sprite.dataset.set === name) sprite.innerHTML = text
}

export function clearAnnotations(board) {
    board.setAnnotations({arrows: [], markers: []})
}

// The review's better move; an arrow type of its own too.
const BETTER_ARROW = {class: "arrow-better"}
const CLASS_GLYPH = {inaccuracy: "?!", mistake: "?", blunder: "??"}

// The last move's squares, a king in check, the engine's best move, a premove's
// squares, and the review's finding on the move shown ({kind, square, better}):
// its class on its square, the better move as an arrow; orientation: the side
// at the bottom.
export function drawMarks(board, node, chess, best, premove = null, review = null, orientation = "w") {
    board.removeMarkers(MARKER_TYPE.square)
    board.removeMarkers(MARKER_TYPE.circleDanger)
    board.removeMarkers(MARKER_TYPE.framePrimary)
    if (premove) {
        board.addMarker(MARKER_TYPE.framePrimary, premove.from)
        board.addMarker(MARKER_TYPE.framePrimary, premove.to)
    }
    if (node.move) {
        board.addMarker(MARKER_TYPE.square, node.move.from)
        board.addMarker(MARKER_TYPE.square, node.move.to)
    }
    if (chess.inCheck()) {
        const king = chess.findPiece({type: "k", color: chess.turn()})[0]
        if (king) board.addMarker(MARKER_TYPE.circleDanger, king)
    }
    drawBadge(review, orientation)
    const better = review && review.better
    const drawnBetter = board.getArrows(BETTER_ARROW)[0]
    if (!(drawnBetter && better && drawnBetter.from + drawnBetter.to === better.slice(0, 4))) {
        board.removeArrows(BETTER_ARROW)
        if (better) board.addArrow(BETTER_ARROW, better.slice(0, 2), better.slice(2, 4))
    }
    const shown = board.getArrows(ENGINE_ARROW)[0]
    if (shown && best && shown.from + shown.to === best.slice(0, 4)) return
    board.removeArrows(ENGINE_ARROW)
    if (best) board.addArrow(ENGINE_ARROW, best.slice(0, 2), best.slice(2, 4))
}

// The class of the move shown, a glyph at its square's corner, placed by the
// square's file and rank (the board's squares are eighths of it).
function drawBadge(review, orientation) {
    const badge = $("review-badge")
    badge.hidden = !review
    if (!review) return
    const file = review.square.charCodeAt(0) - 97, rank = Number(review.square[1]) - 1
    const column = orientation === "w" ? file : 7 - file, row = orientation === "w" ? 7 - rank : rank
    badge.style.left = `${(column + 1) * 12.5}%`
    badge.style.top = `${row * 12.5}%`
    badge.className = review.kind
    badge.textContent = CLASS_GLYPH[review.kind]
    badge.dataset.square = review.square
    badge.title = review.kind[0].toUpperCase() + review.kind.slice(1)
}

// ---- The move list ------------------------------------------------------------

function moveSpan(n, shown, pick) {
    const span = element("span", "move", figurineSan(n.move.san) + nagText(n.nags))
    span.title = n.move.san
    span.dataset.id = n.id
    if (n === shown) span.classList.add("current")
    span.onclick = () => pick(n)
    return span
}

// A variation inline: its moves with their numbers, its own side lines in
// parentheses.
function inlineLine(into, first, shown, pick) {
    let n = first, numbered = true
    for (;;) {
        const number = n.parent.fen.split(" ")[5]
        if (n.before) into.append(element("span", "comment", n.before))
        if (n.move.color === "w") into.append(element("span", "number", `${number}.`))
        else if (numbered || n.before) into.append(element("span", "number", `${number}…`))
        into.append(moveSpan(n, shown, pick))
        if (n.comment) into.append(element("span", "comment", n.comment))
        const alternatives = n.parent.children.slice(1)
        numbered = !!n.comment
        if (n === n.parent.children[0] && alternatives.length) {
            for (const a of alternatives) {
                const side = element("span", "nested")
                inlineLine(side, a, shown, pick)
                into.append(side)
            }
            numbered = true
        }
        if (!n.children.length) return
        n = n.children[0]
    }
}

// The main line in rows of a number and two moves; the side lines of a move
// under its row, each on a line of its own.
export function drawMoves(box, tree, shown, pick) {
    box.replaceChildren()
    if (tree.root.comment) box.append(element("div", "comment", tree.root.comment))
    let row = null
    const newRow = (number) => {
        row = element("div", "row")
        row.append(element("span", "number", `${number}.`))
        box.append(row)
    }
    for (let at = tree.root; at.children.length; ) {
        const [main, ...others] = at.children
        const number = at.fen.split(" ")[5]
        if (main.move.color === "w" || !row) {
            newRow(number)
            if (main.move.color === "b") row.append(element("span", "move gap", "…"))
        }
        row.append(moveSpan(main, shown, pick))
        if (main.comment) {
            box.append(element("div", "comment", main.comment))
            row = null
        }
        if (others.length) {
            const block = element("div", "variations")
            for (const other of others) {
                const line = element("div", "variation")
                inlineLine(line, other, shown, pick)
                block.append(line)
            }
            box.append(block)
            row = null
        }
        if (main.move.color === "b") row = null
        at = main
    }
    // The list scrolls to the move shown; the page itself does not move.
    const current = box.querySelector(".current")
    if (!current) return
    const top = current.offsetTop - box.offsetTop
    if (top < box.scrollTop || top + current.offsetHeight > box.scrollTop + box.clientHeight)
        box.scrollTop = top - box.clientHeight / 2
}

// ---- The engine's lines, bar and plot -----------------------------------------

// The search's figures (depth, seldepth, nodes, nps, the first line's score as
// text) and its lines; nothing for a search not shown.
export function drawThinking(info, lines, fen) {
    const depth = info.mateAt ?? info.depth
    $("info-depth").textContent = depth === undefined ? "" : info.seldepth && info.mateAt === undefined ? `${depth}/${info.seldepth}` : depth
    $("info-score").textContent = info.score ?? ""
    $("info-nodes").textContent = info.nodes === undefined ? "" : info.nodes.toLocaleString("en")
    $("info-nps").textContent = info.nps === undefined ? "" : info.nps.toLocaleString("en")
    drawLines($("lines"), lines, fen)
}

// lines[i]: {score, pv} of MultiPV line i+1, from the side to move in fen.
export function drawLines(list, lines, fen) {
    list.replaceChildren()
    for (const [i, line] of lines.entries()) {
        if (!line) continue
        const item = element("li")
        item.dataset.multipv = i + 1
        item.append(element("span", "score", scoreText(line.score, fen)), element("span", "san", lineSan(fen, line.pv)))
        list.append(item)
    }
}

// cp: White's score (null for none); flipped: Black at the bottom.
export function drawBar(cp, text, flipped) {
    const share = barShare(cp)
    $("eval-bar").style.setProperty("--share", `${share}%`)
    $("eval-bar").dataset.share = share.toFixed(1)
    $("eval-bar").classList.toggle("flipped", flipped)
    $("eval-text").textContent = text
}

const CLASS_NAGS = {6: "inaccuracy", 2: "mistake", 4: "blunder"}

// The scores of the main line, White's share filled below the line as the
// sites draw it, a mark at each move the review found at fault (?!, ?, ??)
// that pick(ply) takes there; the line at ply, the position shown. Drawn to the
// plot's own size, so that its marks stay round.
export function drawPlot(svg, nodes, ply, pick = null) {
    const W = Math.max(100, Math.round(svg.clientWidth || 300)), H = Math.max(40, Math.round(svg.clientHeight || 80))
    svg.setAttribute("viewBox", `0 0 ${W} ${H}`)
    const plies = Math.max(nodes.length - 1, 10)
    const y = (cp) => H / 2 - (Math.max(-PLOT_CP_LIMIT, Math.min(PLOT_CP_LIMIT, cp)) / PLOT_CP_LIMIT) * (H / 2 - 4)
    const x = (i) => (i / plies) * (W - 8) + 4
    const points = []
    nodes.forEach((n, i) => {
        if (n.score !== null && n.score !== undefined) points.push([x(i), y(n.score)])
    })
    const line = points.map(([a, b]) => `${a.toFixed(1)},${b.toFixed(1)}`).join(" ")
    const area = points.length ? `${points[0][0].toFixed(1)},${H} ${line} ${points[points.length - 1][0].toFixed(1)},${H}` : ""
    let marks = ""
    nodes.forEach((n, i) => {
        const nag = (n.nags || []).find((g) => CLASS_NAGS[g])
        if (nag && n.score !== null && n.score !== undefined)
            marks += `<circle class="mark ${CLASS_NAGS[nag]}" data-ply="${i}" cx="${x(i).toFixed(1)}" cy="${y(n.score).toFixed(1)}" r="5"><title>${CLASS_NAGS[nag]}</title></circle>`
    })
    const now = x(ply)
    svg.innerHTML = `<polygon class="white" points="${area}"/>` +
        `<line class="axis" x1="0" y1="${H / 2}" x2="${W}" y2="${H / 2}"/>` +
        `<line class="now" x1="${now}" y1="0" x2="${now}" y2="${H}"/>` +
        `<polyline class="score" points="${line}"/>` + marks
    svg.dataset.plies = plies
    if (!pick) return
    for (const mark of svg.querySelectorAll(".mark")) {
        mark.onclick = (e) => {
            e.stopPropagation()
            pick(Number(mark.dataset.ply))
        }
    }
}

// The ply under a click on the plot.
export function plotPly(svg, event) {
    const box = svg.getBoundingClientRect()
    return Math.round(((event.clientX - box.left - 4) / (box.width - 8)) * Number(svg.dataset.plies || 10))
}

// ---- The review -----------------------------------------------------------------

// Its progress while it runs, then each side's accuracy and count of each class.
export function drawReview(progress, sides) {
    const box = $("review-box")
    box.replaceChildren()
    if (progress) {
        box.append(element("p", "progress", `Reviewing the game: position ${progress.done} of ${progress.total}…`))
        return
    }
    if (!sides) return
    const table = element("table", "review")
    const head = element("tr")
    for (const text of ["", "Accuracy", "Best", "Good", "?!", "?", "??"]) head.append(element("th", "", text))
    table.append(head)
    for (const side of ["w", "b"]) {
        const s = sides[side]
        const row = element("tr")
        row.dataset.side = side
        row.append(element("th", "", side === "w" ? "White" : "Black"),
            element("td", "accuracy", s.accuracy === null ? "" : `${s.accuracy}%`))
        for (const c of ["best", "good", "inaccuracy", "mistake", "blunder"]) row.append(element("td", c, String(s[c])))
        table.append(row)
    }
    box.append(table)
}

// ---- Clocks -------------------------------------------------------------------

// rows: [[element id, side, name, ms, running, flagged, {taken, lead}]]; a
// clock under ten seconds is marked low.
export function drawClocks(rows) {
    for (const [id, side, name, ms, running, flagged, material] of rows) {
        const box = $(id)
        box.dataset.side = side
        box.querySelector(".who").textContent = `${side === "w" ? "White" : "Black"}${name ? " · " + name : ""}`
        box.querySelector(".taken").textContent = material.taken + (material.lead ? ` +${material.lead}` : "")
        box.querySelector(".time").textContent = ms === null ? "" : clockText(ms)
        box.classList.toggle("running", running)
        box.classList.toggle("flagged", flagged)
        box.classList.toggle("low", ms !== null && ms < 10000 && !flagged)
    }
}

// The end of a game over the board: its score and how it ended.
export function showResult(result, text) {
    $("result-score").textContent = result === "1/2-1/2" ? "\u00bd\u2013\u00bd" : result.replace("-", "\u2013")
    $("result-text").textContent = text
    if (!$("result").open) $("result").show()
}

export function hideResult() {
    if ($("result").open) $("result").close()
}
