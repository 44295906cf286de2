// The page of skarvolin-web: a board (cm-chessboard), the rules (chess.js), and
// the engine on the server, spoken to with JSON requests and heard through one
// stream of server-sent events.
import {Chess, validateFen} from "./vendor/chess.js/chess.js"
import {Chessboard, COLOR, INPUT_EVENT_TYPE} from "./vendor/cm-chessboard/src/Chessboard.js"
import {Markers, MARKER_TYPE} from "./vendor/cm-chessboard/src/extensions/markers/Markers.js"
import {
    PromotionDialog,
    PROMOTION_DIALOG_RESULT_TYPE
} from "./vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js"

const START = new Chess().fen()
const PLOT_CP_LIMIT = 1000 // the plot shows scores up to ten pawns; a mate stands at the limit
const $ = (id) => document.getElementById(id)

const state = {
    startFen: START,
    moves: [], // chess.js verbose moves of the line from startFen
    view: 0, // plies shown on the board
    mode: "idle", // idle | play | analyse | over
    person: "w",
    orientation: "w", // the side at the bottom, as last asked for
    timeControl: "",
    clock: null, // {w, b, inc, running, since}: milliseconds
    scores: [], // [ply] white's score in centipawns of the position after that ply
    result: "*",
    game: null, // the server's game id
    events: null,
    engineAlive: false,
    engineName: "Skarvolin",
    tag: 0, // the number of the search whose events are shown; 0 for none
    nextTag: 1,
    searchPurpose: null, // "play" | "analyse"
    searchFen: null,
    searchPly: 0,
    lastInfo: null,
    infoCount: 0,
    headers: {}, // the tags of an imported game, kept through Export PGN
}

// ---- Positions --------------------------------------------------------------

function positionAt(ply) {
    const chess = new Chess(state.startFen)
    for (const m of state.moves.slice(0, ply)) chess.move({from: m.from, to: m.to, promotion: m.promotion})
    return chess
}

function current() {
    return positionAt(state.view)
}

function atEnd() {
    return state.view === state.moves.length
}

// ---- Messages ---------------------------------------------------------------

function showMessage(text) {
    const box = $("message")
    box.textContent = text
    box.hidden = !text
}

async function post(path, body = {}) {
    let response
    try {
        response = await fetch(path, {
            method: "POST",
            headers: {"Content-Type": "application/json"},
            body: JSON.stringify(body)
        })
    } catch (e) {
        showMessage("No answer from skarvolin-web: is it still running?")
        return {ok: false, status: 0, body: {}}
    }
    let answer = {}
    try {
        answer = await response.json()
    } catch (e) {
        answer = {error: `Unexpected answer from the server (HTTP ${response.status})`}
    }
    if (!response.ok) showMessage(answer.error || `Request refused (HTTP ${response.status})`)
    if (response.status === 410) engineStopped()
    return {ok: response.ok, status: response.status, body: answer}
}

// The commands of one game reach the server in the order they were given (a stop
// never overtakes the search it stops).
let lastCommand = Promise.resolve()
function command(path, body = {}) {
    const done = lastCommand.then(() => post(path, body))
    lastCommand = done.catch(() => {})
    return done
}

// ---- The engine -------------------------------------------------------------

function engineStopped() {
    state.engineAlive = false
    state.tag = 0
    if (state.mode === "play") endGame("*", "Game interrupted: the engine has stopped.")
    if (state.mode === "analyse") state.mode = "idle"
    $("engine-name").textContent = "the engine has stopped"
    render()
}

// A running engine for this page: the one it has, or a new one (one at a time,
// however often it is asked for meanwhile).
let starting = null
function ensureEngine() {
    if (state.game && state.engineAlive) return Promise.resolve(true)
    if (!starting) starting = startEngine().finally(() => (starting = null))
    return starting
}

async function startEngine() {
    if (state.game) {
        post(`/api/games/${state.game}/close`)
        if (state.events) state.events.close()
        state.game = null
    }
    $("engine-name").textContent = "starting the engine…"
    const answer = await post("/api/games")
    if (!answer.ok) {
        $("engine-name").textContent = "no engine"
        return false
    }
    state.game = answer.body.game
    state.engineName = answer.body.engine || "engine"
    state.engineAlive = true
    $("engine-name").textContent = state.engineName
    const events = new EventSource(`/api/games/${state.game}/events`)
    events.onmessage = (e) => onEvent(JSON.parse(e.data))
    events.onerror = () => {
        events.close()
        if (state.events !== events) return
        showMessage("Lost the connection to skarvolin-web. Reload the page once it runs again.")
        engineStopped()
    }
    state.events = events
    return true
}

function onEvent(event) {
    switch (event.type) {
        case "info":
            if (event.search === state.tag) onInfo(event)
            break
        case "bestmove":
            if (event.search === state.tag) onBestmove(event.move)
            break
        case "message":
            $("engine-says").textContent = `Engine says: ${event.text}`
            break
        case "engine-died":
            showMessage(event.text)
            engineStopped()
            break
    }
}

// Starts a search of the engine; the events of any earlier search are ignored from now on.
async function startSearch(purpose) {
    if (!(await ensureEngine())) return false
    const tag = state.nextTag++
    state.tag = tag
    state.searchPurpose = purpose
    state.searchPly = purpose === "play" ? state.moves.length : state.view
    state.searchFen = positionAt(state.searchPly).fen()
    state.lastInfo = null
    const body = {
        id: tag,
        fen: state.startFen === START ? "" : state.startFen,
        moves: state.moves.slice(0, state.searchPly).map((m) => m.lan),
        mode: purpose
    }
    if (purpose === "play") {
        const c = state.clock
        body.clock = {
            wtime: Math.max(0, Math.round(remaining("w"))),
            btime: Math.max(0, Math.round(remaining("b"))),
            winc: c.inc, binc: c.inc
        }
    }
    const answer = await command(`/api/games/${state.game}/search`, body)
    if (!answer.ok && state.tag === tag) {
        state.tag = 0
        if (purpose === "play" && state.engineAlive) endGame("*", "Game interrupted: the engine refused the position.")
        if (purpose === "analyse") state.mode = "idle"
        render()
        return false
    }
    return true
}

async function stopSearch() {
    const had = state.tag
    state.tag = 0
    if (had && state.game && state.engineAlive) await command(`/api/games/${state.game}/stop`)
}

// White's point of view, in centipawns, for the plot; a mate counts as the
// plot's limit. A bound (the search failed high or low) is no score, and stays
// out of the plot.
function whiteScore(score, fen) {
    if (!score || score.bound) return null
    const sign = fen.split(" ")[1] === "w" ? 1 : -1
    if (score.mate !== undefined) return sign * (score.mate > 0 ? PLOT_CP_LIMIT : -PLOT_CP_LIMIT)
    return sign * score.cp
}

// The score as text, from White's side; a bound reads "≥ +0.35" or "≤ −1.20"
// (seen from White, a lower bound of Black's is an upper one).
function scoreText(score, fen) {
    if (!score) return ""
    const sign = fen.split(" ")[1] === "w" ? 1 : -1
    const minus = (n) => (n < 0 ? "\u2212" : "")
    let text
    if (score.mate !== undefined) text = `#${minus(sign * score.mate)}${Math.abs(score.mate)}`
    else {
        const cp = sign * score.cp
        text = (cp > 0 ? "+" : minus(cp)) + (Math.abs(cp) / 100).toFixed(2)
    }
    if (!score.bound) return text
    const lower = (score.bound === "lowerbound") === (sign > 0)
    return `${lower ? "\u2265" : "\u2264"} ${text}`
}

// The line in standard algebraic notation, as far as its moves are legal.
function lineSan(fen, pv) {
    const chess = new Chess(fen)
    const words = []
    for (const uci of pv || []) {
        let move
        try {
            move = chess.move({from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4]})
        } catch (e) {
            break
        }
        const number = chess.moveNumber()
        if (move.color === "w") words.push(`${number}. ${move.san}`)
        else words.push(words.length === 0 ? `${number - 1}... ${move.san}` : move.san)
    }
    return words.join(" ")
}

function onInfo(info) {
    state.infoCount++
    if (info.depth !== undefined) $("info-depth").textContent = info.seldepth ? `${info.depth}/${info.seldepth}` : info.depth
    if (info.nodes !== undefined) $("info-nodes").textContent = info.nodes.toLocaleString("en")
    if (info.nps !== undefined) $("info-nps").textContent = info.nps.toLocaleString("en")
    if (info.score) {
        $("info-score").textContent = scoreText(info.score, state.searchFen)
        const plotted = whiteScore(info.score, state.searchFen)
        if (state.searchPurpose === "analyse" && plotted !== null) {
            state.scores[state.searchPly] = plotted
            drawPlot()
        }
    }
    if (info.pv && info.pv.length) {
        $("info-line").textContent = lineSan(state.searchFen, info.pv)
        state.lastInfo = info
    }
}

function onBestmove(uci) {
    state.tag = 0
    if (state.searchPurpose !== "play" || state.mode !== "play") return
    const plotted = state.lastInfo && whiteScore(state.lastInfo.score, state.searchFen)
    if (plotted !== null) state.scores[state.searchPly] = plotted
    const chess = positionAt(state.moves.length)
    let move = null
    try {
        move = chess.move({from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4]})
    } catch (e) {
        move = null
    }
    if (!move) {
        endGame("*", `Game interrupted: the engine answered ${uci}, which is no legal move here.`)
        return
    }
    addMove(move, true)
}

// ---- Clocks -----------------------------------------------------------------

function remaining(side) {
    const c = state.clock
    if (!c) return 0
    return c.running === side ? c[side] - (performance.now() - c.since) : c[side]
}

function clockAfterMove(mover) {
    const c = state.clock
    if (!c || state.mode !== "play") return
    c[mover] = remaining(mover) + c.inc
    c.running = mover === "w" ? "b" : "w"
    c.since = performance.now()
}

function stopClock() {
    const c = state.clock
    if (!c || !c.running) return
    c[c.running] = Math.max(0, remaining(c.running))
    c.running = null
}

function clockText(ms) {
    const t = Math.max(0, ms)
    const minutes = Math.floor(t / 60000)
    const seconds = Math.floor((t % 60000) / 1000)
    const text = `${minutes}:${String(seconds).padStart(2, "0")}`
    return t < 10000 ? `${text}.${Math.floor((t % 1000) / 100)}` : text
}

function tick() {
    const c = state.clock
    if (c && c.running && state.mode === "play" && remaining(c.running) <= 0) {
        const loser = c.running
        stopClock()
        c[loser] = 0
        stopSearch()
        const winner = loser === "w" ? "b" : "w"
        const names = {w: "White", b: "Black"}
        if (cannotMate(positionAt(state.moves.length), winner))
            endGame("1/2-1/2", `${names[loser]} ran out of time, but ${names[winner]} cannot mate: a draw.`, loser)
        else endGame(loser === "w" ? "0-1" : "1-0", `${names[loser]} lost on time: ${names[winner]} wins.`, loser)
    }
    drawClocks()
}

// Whether side cannot mate by any series of legal moves, whatever the other
// side plays: a lone king; a king and a knight against a lone king; kings and
// bishops only, all the bishops on squares of one colour. Everything else (K+N
// against K+R, two knights, a pawn anywhere) can mate with the other side's help.
function cannotMate(chess, side) {
    const pieces = chess.board().flat().filter((p) => p && p.type !== "k")
    const own = pieces.filter((p) => p.color === side)
    if (own.length === 0) return true
    if (own.length === 1 && own[0].type === "n" && pieces.length === 1) return true
    if (!pieces.every((p) => p.type === "b")) return false
    const colour = (sq) => (sq.charCodeAt(0) + Number(sq[1])) % 2
    return pieces.every((p) => colour(p.square) === colour(pieces[0].square))
}

// The board turns one change at a time: cm-chessboard drops a turn asked for
// while another is under way.
let turning = Promise.resolve()
function orient(color) {
    state.orientation = color
    drawClocks()
    turning = turning.then(() => (board.getOrientation() === state.orientation ? null : board.setOrientation(state.orientation)))
    return turning
}

function drawClocks() {
    const bottom = state.orientation
    for (const [id, side] of [["clock-bottom", bottom], ["clock-top", bottom === "w" ? "b" : "w"]]) {
        const box = $(id)
        box.dataset.side = side
        const name = state.mode === "idle" || !state.clock ? "" : side === state.person ? "You" : state.engineName
        box.querySelector(".who").textContent = `${side === "w" ? "White" : "Black"} ${name ? "· " + name : ""}`
        box.querySelector(".time").textContent = state.clock ? clockText(remaining(side)) : ""
        box.classList.toggle("running", !!(state.clock && state.clock.running === side && state.mode === "play"))
        box.classList.toggle("flagged", !!(state.clock && state.clock.flagged === side))
    }
}

// ---- The game ---------------------------------------------------------------

function gameEnd(chess) {
    const mover = chess.turn() === "w" ? "Black" : "White"
    if (chess.isCheckmate()) return [chess.turn() === "w" ? "0-1" : "1-0", `Checkmate: ${mover} wins.`]
    if (chess.isStalemate()) return ["1/2-1/2", "Stalemate: a draw."]
    if (chess.isThreefoldRepetition()) return ["1/2-1/2", "Threefold repetition: a draw."]
    if (chess.isDrawByFiftyMoves()) return ["1/2-1/2", "Fifty moves without a capture or a pawn move: a draw."]
    if (chess.isInsufficientMaterial()) return ["1/2-1/2", "Dead position (no mate is possible): a draw."]
    return null
}

function endGame(result, text, flagged) {
    stopClock()
    if (flagged && state.clock) state.clock.flagged = flagged
    if (state.tag) stopSearch()
    state.mode = "over"
    state.result = result
    $("status").textContent = text
    render()
}

// A move of the line: out of a game, the moves after the position shown are
// dropped first; in a game, moves always go at its end (the person may be
// looking back when the engine answers).
function addMove(move, animate = false) {
    if (state.mode !== "play" && !atEnd()) {
        state.moves.length = state.view
        state.scores.length = state.view + 1
    }
    if (state.mode === "over") state.mode = "idle"
    state.moves.push(move)
    state.view = state.moves.length
    if (state.mode === "play") {
        clockAfterMove(move.color)
        const end = gameEnd(positionAt(state.moves.length))
        if (end) {
            endGame(end[0], end[1])
            return
        }
        if (positionAt(state.moves.length).turn() !== state.person) startSearch("play")
    } else if (state.mode === "analyse") {
        analyseShown()
    }
    render(animate)
}

async function newGame(fromShown, retried = false) {
    const fen = fromShown ? current().fen() : START
    if (gameEnd(new Chess(fen))) {
        showMessage("The game is already over in that position.")
        return
    }
    await stopSearch()
    if (!(await ensureEngine())) return
    const answer = await command(`/api/games/${state.game}/new`)
    if (!answer.ok) {
        // An engine found dead just now is replaced once.
        if (answer.status === 410 && !retried && (await ensureEngine())) return newGame(fromShown, true)
        return
    }
    showMessage("")
    const [base, inc] = $("time-control").value.split("+").map(Number)
    state.timeControl = $("time-control").value
    state.startFen = fen
    state.moves = []
    state.view = 0
    state.scores = []
    state.result = "*"
    state.headers = {}
    state.person = $("colour").value
    state.clock = {w: base * 1000, b: base * 1000, inc: inc * 1000, running: null, since: 0}
    state.mode = "play"
    orient(state.person)
    state.clock.running = new Chess(fen).turn()
    state.clock.since = performance.now()
    clearThinking()
    if (new Chess(fen).turn() !== state.person) startSearch("play")
    render()
}

function takeBack() {
    if (state.mode === "play") {
        // Back to the person's last move: the engine's reply too, if it came.
        let count = positionAt(state.moves.length).turn() === state.person ? 2 : 1
        if (state.moves.length < count) {
            showMessage("There is no move of yours to take back.")
            return
        }
        stopSearch()
        clearThinking()
        state.moves.length -= count
        state.scores.length = state.moves.length + 1
        state.view = state.moves.length
        const c = state.clock
        c[c.running] = remaining(c.running)
        c.running = state.person
        c.since = performance.now()
    } else {
        if (state.moves.length === 0) return
        state.moves.length -= 1
        state.scores.length = state.moves.length + 1
        state.view = state.moves.length
        clearThinking()
        if (state.mode === "analyse") analyseShown()
        if (state.mode === "over") state.mode = "idle"
    }
    render()
}

function resign() {
    if (state.mode !== "play") return
    stopSearch()
    endGame(state.person === "w" ? "0-1" : "1-0", `You resigned: ${state.person === "w" ? "Black" : "White"} wins.`)
}

// ---- Analysis ---------------------------------------------------------------

// The search of the position shown, its old line cleared first. A position
// without a legal move (mate, stalemate) has nothing to search: the status says
// so, and the analysis goes on from the next position shown.
async function analyseShown() {
    clearThinking()
    if (current().moves().length === 0) {
        await stopSearch()
        return true
    }
    return startSearch("analyse")
}

async function analyse() {
    if (state.mode === "play") return
    state.mode = "analyse"
    render()
    if (!(await analyseShown())) render()
}

async function stopAnalysis() {
    if (state.mode !== "analyse") return
    state.mode = "idle"
    await stopSearch()
    $("status").textContent = "Analysis stopped."
    render()
}

function goTo(ply) {
    state.view = Math.max(0, Math.min(state.moves.length, ply))
    if (state.mode === "analyse") analyseShown()
    render()
}

function clearThinking() {
    for (const id of ["info-depth", "info-score", "info-nodes", "info-nps", "info-line"]) $(id).textContent = ""
}

// ---- PGN and FEN ------------------------------------------------------------

function exportPgn() {
    const chess = positionAt(state.moves.length)
    const today = new Date()
    const date = `${today.getFullYear()}.${String(today.getMonth() + 1).padStart(2, "0")}.${String(today.getDate()).padStart(2, "0")}`
    const names = {w: "?", b: "?"}
    if (state.clock) {
        names[state.person] = "You"
        names[state.person === "w" ? "b" : "w"] = state.engineName
    }
    chess.setHeader("Event", "Skarvolin web game")
    chess.setHeader("Site", "skarvolin-web")
    chess.setHeader("Date", date)
    chess.setHeader("White", names.w)
    chess.setHeader("Black", names.b)
    // An imported game's own tags win over these; the result and the start
    // position are always the line's own.
    for (const [tag, value] of Object.entries(state.headers))
        if (!["Result", "SetUp", "FEN"].includes(tag)) chess.setHeader(tag, value)
    chess.setHeader("Result", state.result)
    if (state.timeControl) chess.setHeader("TimeControl", state.timeControl)
    if (state.startFen !== START) {
        chess.setHeader("SetUp", "1")
        chess.setHeader("FEN", state.startFen)
    }
    const pgn = chess.pgn()
    $("pgn").value = pgn
    const link = $("download")
    if (link.href) URL.revokeObjectURL(link.href)
    link.href = URL.createObjectURL(new Blob([pgn + "\n"], {type: "application/x-chess-pgn"}))
    link.hidden = false
}

// A position or a game from outside replaces the line; no game runs then.
async function replaceLine(startFen, moves, text, result = "*", headers = {}) {
    await stopSearch()
    state.headers = headers
    stopClock()
    state.clock = null
    state.startFen = startFen
    state.moves = moves
    state.view = moves.length
    state.scores = []
    state.result = result
    state.mode = "idle"
    showMessage("")
    clearThinking()
    $("status").textContent = text
    render()
}

function importPgn() {
    const text = $("pgn").value
    const chess = new Chess()
    try {
        chess.loadPgn(text)
    } catch (e) {
        showMessage(`Bad PGN: ${e.message}`)
        return
    }
    const moves = chess.history({verbose: true})
    const result = chess.getHeaders().Result || "*"
    // chess.js fills the tags a PGN lacks with "?": only those it gave are kept.
    const headers = Object.fromEntries(Object.entries(chess.getHeaders()).filter(([, v]) => !/^[?.]*$/.test(v)))
    while (chess.undo()) {}
    replaceLine(chess.fen(), moves, `Game imported (${moves.length} half-moves, result ${result}).`, result, headers)
}

function setupFen() {
    const fen = $("fen").value.trim()
    const check = validateFen(fen)
    if (!check.ok) {
        showMessage(`Bad FEN: ${check.error}`)
        return
    }
    replaceLine(new Chess(fen).fen(), [], "Position set up from the FEN.")
}

// ---- Drawing ----------------------------------------------------------------

function drawMoves() {
    const list = $("moves")
    list.replaceChildren()
    const first = new Chess(state.startFen)
    let number = first.moveNumber()
    let item = null
    state.moves.forEach((m, i) => {
        if (m.color === "w" || item === null) {
            item = document.createElement("li")
            item.value = number
            list.append(item)
            if (m.color === "b") {
                const gap = document.createElement("span")
                gap.textContent = "…"
                item.append(gap)
            }
        }
        const span = document.createElement("span")
        span.textContent = m.san
        span.className = "move"
        span.dataset.ply = i + 1
        if (i + 1 === state.view) span.classList.add("current")
        span.onclick = () => goTo(i + 1)
        item.append(span)
        if (m.color === "b") {
            number++
            item = null
        }
    })
    const shown = list.querySelector(".current")
    if (shown) shown.scrollIntoView({block: "nearest"})
}

function drawPlot() {
    const svg = $("plot")
    const width = 300, height = 80
    const plies = Math.max(state.moves.length, 10)
    const y = (cp) => height / 2 - (Math.max(-PLOT_CP_LIMIT, Math.min(PLOT_CP_LIMIT, cp)) / PLOT_CP_LIMIT) * (height / 2 - 2)
    const points = []
    state.scores.forEach((s, ply) => {
        if (s !== null && s !== undefined) points.push(`${(ply / plies) * width},${y(s)}`)
    })
    const x = (state.view / plies) * width
    svg.innerHTML = `<line class="axis" x1="0" y1="${height / 2}" x2="${width}" y2="${height / 2}"/>` +
        `<line class="now" x1="${x}" y1="0" x2="${x}" y2="${height}"/>` +
        `<polyline class="score" points="${points.join(" ")}"/>`
}

function drawMarkers(chess) {
    board.removeMarkers(MARKER_TYPE.square)
    board.removeMarkers(MARKER_TYPE.circleDanger)
    const last = state.moves[state.view - 1]
    if (last) {
        board.addMarker(MARKER_TYPE.square, last.from)
        board.addMarker(MARKER_TYPE.square, last.to)
    }
    if (chess.inCheck()) {
        const king = chess.findPiece({type: "k", color: chess.turn()})[0]
        if (king) board.addMarker(MARKER_TYPE.circleDanger, king)
    }
}

// animate: the one move just played slides; anything else is shown at once, so
// the board never lags behind a queue of animations.
function render(animate = false) {
    const chess = current()
    board.setPosition(chess.fen(), animate)
    drawMarkers(chess)
    drawMoves()
    drawPlot()
    drawClocks()
    $("fen").value = chess.fen()
    const playing = state.mode === "play"
    if (playing) {
        $("status").textContent = chess.turn() === state.person ? "Your move." : `${state.engineName} is thinking…`
        if (!atEnd()) $("status").textContent = "Looking back: go to the last move to play on."
    } else if (state.mode === "analyse") {
        const end = chess.moves().length === 0 ? gameEnd(chess) : null
        $("status").textContent = end ? `${end[1]} No move to analyse here.` : "Analysing the position shown…"
    }
    $("takeback").disabled = state.moves.length === 0
    $("resign").disabled = !playing
    $("analyse").disabled = playing || state.mode === "analyse"
    $("stop").disabled = state.mode !== "analyse"
    $("play-here").disabled = playing
    document.body.dataset.mode = state.mode
}

// ---- The board's input --------------------------------------------------------

function mayMove() {
    if (state.mode === "play") return atEnd() && current().turn() === state.person && state.tag === 0
    return true
}

function onInput(event) {
    switch (event.type) {
        case INPUT_EVENT_TYPE.moveInputStarted: {
            if (!mayMove()) return false
            const targets = current().moves({square: event.squareFrom, verbose: true})
            for (const m of targets) board.addMarker(MARKER_TYPE.dot, m.to)
            return targets.length > 0
        }
        case INPUT_EVENT_TYPE.validateMoveInput: {
            board.removeMarkers(MARKER_TYPE.dot)
            const chess = current()
            const candidates = chess.moves({square: event.squareFrom, verbose: true}).filter((m) => m.to === event.squareTo)
            if (candidates.length === 0) return false
            if (candidates[0].promotion) {
                board.showPromotionDialog(event.squareTo, chess.turn(), (result) => {
                    if (result.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected) {
                        const move = candidates.find((m) => m.promotion === result.piece.charAt(1))
                        if (move && mayMove()) addMove(move)
                    }
                    render()
                })
                return true
            }
            // The board moves the piece itself once this answer is given: the new
            // position is drawn after that, or the board finds its piece gone.
            queueMicrotask(() => addMove(candidates[0]))
            return true
        }
        case INPUT_EVENT_TYPE.moveInputCanceled:
        case INPUT_EVENT_TYPE.moveInputFinished:
            board.removeMarkers(MARKER_TYPE.dot)
            return true
    }
    return true
}

// ---- Start ------------------------------------------------------------------

const board = new Chessboard($("board"), {
    position: START,
    assetsUrl: "vendor/cm-chessboard/assets/",
    style: {pieces: {file: "pieces/standard.svg"}, animationDuration: 150},
    extensions: [{class: Markers, props: {autoMarkers: MARKER_TYPE.frame}}, {class: PromotionDialog}]
})
board.enableMoveInput(onInput)

const engineSays = document.createElement("p")
engineSays.id = "engine-says"
$("analysis").append(engineSays)

$("new").onclick = () => newGame(false)
$("play-here").onclick = () => newGame(true)
$("takeback").onclick = takeBack
$("resign").onclick = resign
$("flip").onclick = () => orient(state.orientation === COLOR.white ? COLOR.black : COLOR.white)
$("analyse").onclick = analyse
$("stop").onclick = stopAnalysis
$("first").onclick = () => goTo(0)
$("previous").onclick = () => goTo(state.view - 1)
$("next").onclick = () => goTo(state.view + 1)
$("last").onclick = () => goTo(state.moves.length)
$("export").onclick = exportPgn
$("import").onclick = importPgn
$("setup").onclick = setupFen
document.addEventListener("keydown", (e) => {
    if (e.target.closest("input, textarea, select")) return
    if (e.key === "ArrowLeft") goTo(state.view - 1)
    if (e.key === "ArrowRight") goTo(state.view + 1)
})
// The engine goes with the page: the server also sees the stream close.
window.addEventListener("pagehide", () => {
    if (state.game)
        fetch(`/api/games/${state.game}/close`, {
            method: "POST", keepalive: true, headers: {"Content-Type": "application/json"}, body: "{}"
        })
})
setInterval(tick, 100)

// What the tests read (never write): the state as plain data.
window.skarvolinState = () => ({
    mode: state.mode,
    person: state.person,
    orientation: state.orientation,
    startFen: state.startFen,
    fen: current().fen(),
    moves: state.moves.map((m) => m.lan),
    view: state.view,
    result: state.result,
    clock: state.clock ? {w: remaining("w"), b: remaining("b"), running: state.clock.running} : null,
    thinking: state.tag !== 0,
    infoCount: state.infoCount,
    scores: state.scores.slice(),
    engineAlive: state.engineAlive,
    status: $("status").textContent
})

render()
ensureEngine()
