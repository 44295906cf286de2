// The page in a real browser: headless chromium, driven by puppeteer-core, plays
// against the engine through skarvolin-web as a person would, with the mouse.
import {test, before, after} from "node:test"
import assert from "node:assert/strict"
import fs from "node:fs"
import path from "node:path"
import {Chess} from "chess.js"
import {pathToFileURL} from "node:url"
import {startServer, launchBrowser, waitFor, childrenOf, ARTEFACTS, SERVER} from "./outils.mjs"

// The page's own rules, for its Chess960 positions (chess.js reads no Shredder-FEN).
const FILES = process.env.SKARVOLIN_WEB_FILES || path.join(path.dirname(SERVER), "skarvolin-web-files")
const rules = await import(pathToFileURL(path.join(FILES, "rules.js")).href)

const MATE_IN_ONE = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1" // Rd8#
const ENGINE_MS = 30000 // the longest wait for an engine's move at 1+0
// The longest wait for the page's answer to a click: generous, since the rest of
// the test suite may be loading the machine's cores meanwhile.
const PAGE_MS = 10000
let server, chromium, page
const pageErrors = []
const pageWarnings = []
const dialogs = []

before(async () => {
    server = await startServer()
    chromium = await launchBrowser()
    page = await chromium.browser.newPage()
    page.on("pageerror", (e) => pageErrors.push(e.message))
    // A refused request, a missing file or a blocked load shows as a console error.
    page.on("console", (m) => m.type() === "error" && pageErrors.push(m.text()))
    // The board's own warnings ("no piece on e2") say the page and the board disagree.
    page.on("console", (m) => m.type() === "warn" && pageWarnings.push(m.text()))
    page.on("dialog", (d) => {
        dialogs.push(d.type())
        d.accept()
    })
    // Counts the tones the page starts, on every load of it.
    await page.evaluateOnNewDocument(() => {
        window.tonesStarted = 0
        window.knocks = 0 // the noise bursts of a piece set down
        const make = AudioContext.prototype.createOscillator
        AudioContext.prototype.createOscillator = function () {
            window.tonesStarted++
            return make.call(this)
        }
        const burst = AudioContext.prototype.createBufferSource
        AudioContext.prototype.createBufferSource = function () {
            window.knocks++
            return burst.call(this)
        }
    })
    await page.goto(server.url + "/")
    await waitFor(() => readState().then((s) => s.engineAlive), 10000, "the engine of the page")
    // The engine answers at once, as fast as it finds its move; one test takes its time.
    await setChecked("#human-time", false)
})

after(async () => {
    if (chromium) await chromium.close()
    if (!server) return
    // The server ran the whole file without a fault, and ends cleanly.
    const {code, signal, errors} = await server.stop()
    assert.equal(signal, null)
    assert.equal(code, 0)
    assert.doesNotMatch(errors, /Sanitizer|runtime error/)
})

const readState = () => page.evaluate(() => window.skarvolinState())
const text = (selector) => page.$eval(selector, (e) => e.textContent)
// The engine's first line in SAN, "" while it has none.
const firstLine = () => page.$eval("#lines", (e) => e.querySelector("li .san")?.textContent ?? "")
// Waits for a state that fulfils predicate, and answers it.
const until = (predicate, ms, what) => waitFor(async () => {
    const state = await readState()
    return predicate(state) ? state : null
}, ms, what)

const noCastling = (fen) => fen.split(" ").map((f, i) => (i === 2 ? "-" : f)).join(" ")
const piecesOf = (fen) => new Chess(noCastling(fen)).board().flat().filter((p) => p)
    .map((p) => `${p.square}${p.color}${p.type}`).sort().join(" ")
const piecesShown = () => page.$$eval("#board g[data-square][data-piece]",
    (l) => l.map((g) => g.dataset.square + g.dataset.piece).sort().join(" "))

// The board shows the pieces of fen, once its animations are done.
async function assertBoardShows(fen) {
    await waitFor(async () => (await piecesShown()) === piecesOf(fen), PAGE_MS, `the board to show ${fen}`)
}

// The square's centre on the screen, the board scrolled into view first if the
// page had been scrolled away from it (a person looks at the board to move).
async function squareCentre(square) {
    return page.evaluate((sq) => {
        document.getElementById("board").scrollIntoView({block: "nearest"})
        const r = document.querySelector(`#board rect[data-square="${sq}"]`).getBoundingClientRect()
        return {x: r.x + r.width / 2, y: r.y + r.height / 2}
    }, square)
}

// The side the board draws at the bottom.
async function bottomDrawn() {
    const a1 = await squareCentre("a1")
    const a8 = await squareCentre("a8")
    return a1.y > a8.y ? "w" : "b"
}

// A person moves on the board they see: once it has turned to the page's
// orientation and shows the page's position (both are drawn a frame or more
// after the click that asks for them).
async function boardSettled() {
    await waitFor(async () => {
        const state = await readState()
        return (await bottomDrawn()) === state.orientation && (await piecesShown()) === piecesOf(state.fen)
    }, PAGE_MS, "the board to show the page's position")
}

// A move by dragging the piece with the mouse, as a person does.
async function drag(from, to) {
    await boardSettled()
    const a = await squareCentre(from)
    const b = await squareCentre(to)
    await page.mouse.move(a.x, a.y)
    await page.mouse.down()
    await page.mouse.move(b.x, b.y, {steps: 10})
    await page.mouse.up()
}

async function click(selector) {
    await page.click(selector)
}

async function setChecked(selector, checked) {
    await page.$eval(selector, (e, v) => {
        e.checked = v
        e.dispatchEvent(new Event("change"))
    }, checked)
}

// Answers the page's question (Resign? A new game?) with its Yes or No.
async function answer(yes) {
    await waitFor(() => page.$eval("#confirm", (e) => e.open), PAGE_MS, "the question")
    await click(yes ? "#confirm-yes" : "#confirm-no")
    await waitFor(() => page.$eval("#confirm", (e) => !e.open), PAGE_MS, "the question closed")
}

// Export PGN, and the text it writes in the PGN box (a click may wait a frame
// for the board to finish a move).
async function exportPgn() {
    await page.$eval("#pgn", (e) => (e.value = ""))
    await click("#export")
    return waitFor(() => page.$eval("#pgn", (e) => e.value), PAGE_MS, "the export")
}

// New game, a game in progress given up once the page has asked.
async function newGame() {
    const playing = (await readState()).mode === "play"
    await click("#new")
    if (playing) await answer(true)
}

// Set up FEN or Import PGN: a game in progress is given up, once the page has asked.
async function replaceGame(selector) {
    const playing = (await readState()).mode === "play"
    await click(selector)
    if (playing) await answer(true)
}

async function setValue(selector, value) {
    await page.$eval(selector, (e, v) => {
        e.value = v
        e.dispatchEvent(new Event("change"))
    }, value)
}

// The person's move: the first of a few sound ones that is legal, else any
// legal move that needs no promotion choice.
function personMove(fen) {
    const chess = new Chess(fen)
    const legal = chess.moves({verbose: true}).filter((m) => !m.promotion)
    for (const uci of ["e2e4", "d2d4", "g1f3", "b1c3", "f1c4", "f1e2", "e1g1", "c2c3", "h2h3", "a2a3"]) {
        const m = legal.find((l) => l.lan === uci)
        if (m) return m
    }
    return legal[0]
}

// Every move of the game is legal in turn, the engine's replies included.
function assertLegalGame(state) {
    const chess = new Chess(state.startFen)
    for (const [i, uci] of state.moves.entries()) {
        assert.doesNotThrow(() => chess.move({from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4]}),
            `move ${i + 1} (${uci}) of ${state.moves.join(" ")}`)
    }
    assert.equal(chess.fen(), state.fen)
}

async function playOneMove() {
    const before = await until((s) => s.mode !== "play" || (!s.thinking && s.fen.split(" ")[1] === s.person),
        ENGINE_MS, "the person's turn")
    if (before.mode !== "play") return before
    const move = personMove(before.fen)
    await drag(move.from, move.to)
    // A low level may answer before the page is read: the move is the one dragged.
    const played = await until((s) => s.moves.length > before.moves.length, PAGE_MS, `the drag ${move.lan}`)
    assert.equal(played.moves[before.moves.length], move.lan)
    return until((s) => s.mode !== "play" || (s.moves.length === before.moves.length + 2 && !s.thinking),
        ENGINE_MS, `the engine's reply to ${move.lan}`)
}

test("a short game at 1+0, by dragging pieces: legal replies, running clocks", async () => {
    await setValue("#colour", "w")
    await setValue("#time-control", "60+0")
    await click("#new")
    let state = await until((s) => s.mode === "play", PAGE_MS, "a game")
    assert.deepEqual(state.moves, [])
    assert.equal(state.clock.w <= 60000 && state.clock.b === 60000, true)
    // The person's clock runs while the person thinks, on the page too.
    const shown = await text("#clock-bottom .time")
    await new Promise((r) => setTimeout(r, 1200))
    assert.notEqual(await text("#clock-bottom .time"), shown)
    for (let i = 0; i < 4; i++) {
        state = await playOneMove()
        assert.equal(state.mode, "play", state.status)
    }
    assertLegalGame(state)
    await assertBoardShows(state.fen)
    assert.equal(state.moves.length, 8)
    // The engine thought under its own clock, the person under the other.
    assert.ok(state.clock.b < 60000 && state.clock.w < 59000, JSON.stringify(state.clock))
    assert.equal(await page.$$eval("#moves .move", (l) => l.length), 8)
    const marked = await page.$$eval("#board .marker-square", (l) => l.length)
    assert.equal(marked, 2, "the last move's two squares are marked")
})

test("take back returns to the person's last move, and the game goes on", async () => {
    const before = await until((s) => !s.thinking, ENGINE_MS, "the person's turn")
    await click("#takeback")
    const back = await until((s) => s.moves.length === before.moves.length - 2, PAGE_MS, "the take-back")
    assert.deepEqual(back.moves, before.moves.slice(0, -2))
    assert.equal(back.mode, "play")
    assert.equal(back.fen.split(" ")[1], back.person)
    const state = await playOneMove()
    assert.equal(state.moves.length, before.moves.length)
    assertLegalGame(state)
})

test("flip turns the board and its clocks, however fast it is clicked", async () => {
    // The side at the bottom, as the board draws it and as the clocks say.
    const bottom = async () => `${await bottomDrawn()}${await page.$eval("#clock-bottom", (e) => e.dataset.side)}`
    assert.equal(await bottom(), "ww")
    await click("#flip")
    await waitFor(async () => (await bottom()) === "bb", PAGE_MS, "the flip")
    await click("#flip")
    await click("#flip")
    await click("#flip")
    await waitFor(async () => (await bottom()) === "ww", PAGE_MS, "three more flips")
    await new Promise((r) => setTimeout(r, 500))
    assert.equal(await bottom(), "ww", "no turn left over")
})

test("PGN export, then import of the same game; a bad PGN is refused", async () => {
    const game = await until((s) => !s.thinking, ENGINE_MS, "the person's turn")
    await click("#resign")
    await answer(true)
    const over = await until((s) => s.mode === "over", PAGE_MS, "the resignation")
    assert.equal(over.result, "0-1")
    const pgn = await exportPgn()
    assert.match(pgn, /\[Result "0-1"\]/)
    assert.match(pgn, /\[TimeControl "60\+0"\]/)
    const check = new Chess()
    check.loadPgn(pgn)
    assert.deepEqual(check.history({verbose: true}).map((m) => m.lan), game.moves)

    await setValue("#pgn", "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#")
    await replaceGame("#import")
    await until((s) => s.mode === "idle" && s.moves.length === 7, PAGE_MS, "the import of a short game")
    await setValue("#pgn", pgn)
    await replaceGame("#import")
    const imported = await until((s) => s.mode === "idle" && s.moves.length === game.moves.length, PAGE_MS, "the import")
    assert.deepEqual(imported.moves, game.moves)
    assert.equal(imported.result, "0-1")
    await assertBoardShows(imported.fen)

    // A game imported with its headers keeps them through Export PGN.
    const headers = {Event: "Paris", Site: "Paris FRA", Date: "1858.??.??", Round: "?",
        White: "Morphy, Paul", Black: "Duke Karl / Count Isouard", Result: "1-0", ECO: "C41"}
    const opera = Object.entries(headers).map(([k, v]) => `[${k} "${v}"]`).join("\n") +
        "\n\n1. e4 e5 2. Nf3 d6 3. d4 Bg4 4. dxe5 Bxf3 5. Qxf3 dxe5 6. Bc4 Nf6 7. Qb3 Qe7 1-0"
    await setValue("#pgn", opera)
    await replaceGame("#import")
    await until((s) => s.mode === "idle" && s.moves.length === 14, PAGE_MS, "the import of the Opera game")
    const exported = new Chess()
    exported.loadPgn(await exportPgn())
    const kept = exported.getHeaders()
    for (const [k, v] of Object.entries(headers)) assert.equal(kept[k], v, `header ${k}`)

    await setValue("#pgn", "1. e4 e5 2. Ke3 Ke6 3. Qxh8")
    await replaceGame("#import")
    await waitFor(() => page.$eval("#message", (e) => !e.hidden && /Bad PGN/.test(e.textContent)), PAGE_MS, "the message")
    assert.equal((await readState()).moves.length, 14, "the game shown is kept")
})

test("a bad FEN is refused; from a mate-in-one position the engine mates", async () => {
    await setValue("#fen", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0")
    await replaceGame("#setup")
    await setValue("#fen", "8/8/8/8/8/8/8/8 w - - 0 1")
    await replaceGame("#setup")
    await waitFor(() => page.$eval("#message", (e) => !e.hidden && /Bad FEN/.test(e.textContent)), PAGE_MS, "the message")

    await setValue("#fen", MATE_IN_ONE)
    await replaceGame("#setup")
    await until((s) => s.fen === MATE_IN_ONE && s.moves.length === 0, PAGE_MS, "the position")
    assert.equal(await page.$eval("#message", (e) => e.hidden), true, "the message goes with a good FEN")
    await setValue("#colour", "b")
    await click("#play-here")
    const state = await until((s) => s.mode === "over", ENGINE_MS, "the end of the game")
    assert.deepEqual(state.moves, ["d1d8"])
    assert.equal(state.result, "1-0")
    assert.match(state.status, /Checkmate/)
    await assertBoardShows(state.fen)
    assert.equal(await page.$$eval("#board .marker-circle-danger", (l) => l.length), 1, "the check is marked")
})

test("the ends of a game are recognised: stalemate, fifty moves, dead position", async () => {
    const cases = [
        ["k7/8/1Q6/8/8/8/8/7K w - - 0 1", "b6", "c7", /^Stalemate/],
        ["k7/8/8/8/8/8/8/KR6 w - - 99 80", "b1", "b2", /^Fifty moves/],
        ["k7/8/8/8/8/8/1q6/K7 w - - 0 1", "a1", "b2", /^Dead position/],
    ]
    for (const [fen, from, to, message] of cases) {
        await setValue("#fen", fen)
        await replaceGame("#setup")
        await until((s) => s.fen === fen && s.mode === "idle", PAGE_MS, "the position")
        await setValue("#colour", "w")
        await click("#play-here")
        await until((s) => s.mode === "play", PAGE_MS, "the game")
        await drag(from, to)
        const state = await until((s) => s.mode === "over", PAGE_MS, `the end after ${from}${to}`)
        assert.match(state.status, message)
        assert.equal(state.result, "1/2-1/2")
        assert.equal(state.thinking, false)
    }
})

test("time: a flag that falls loses, unless the other side cannot mate", async () => {
    // A two-second control, added to the page's list only here, so the flag falls soon.
    await page.$eval("#time-control", (select) => select.add(new Option("2 s", "2+0")))
    const cases = [
        ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "0-1", /^White lost on time: Black wins/],
        // A knight against a rook can mate (with the rook's help): the flag loses.
        ["kn6/8/8/8/8/8/8/KR6 w - - 0 1", "0-1", /^White lost on time: Black wins/],
        ["k7/8/8/8/8/8/8/KR6 w - - 0 1", "1/2-1/2", /^White ran out of time, but Black cannot mate/],
    ]
    for (const [fen, result, message] of cases) {
        await setValue("#fen", fen)
        await replaceGame("#setup")
        await until((s) => s.fen === fen && s.mode === "idle", PAGE_MS, "the position")
        await setValue("#colour", "w")
        await setValue("#time-control", "2+0")
        await click("#play-here")
        // Under ten seconds a clock is marked low, its tenths shown.
        await waitFor(() => page.$eval("#clock-bottom", (e) => e.classList.contains("low") &&
            /^0:0\d\.\d$/.test(e.querySelector(".time").textContent)), PAGE_MS, "the low clock")
        const state = await until((s) => s.mode === "over", PAGE_MS, "the flag")
        assert.equal(state.result, result)
        assert.match(state.status, message)
        assert.equal(state.clock.w, 0)
        assert.equal(await page.$eval(".clock.flagged", (e) => e.dataset.side), "w")
    }
    await setValue("#time-control", "60+0")
})

test("analysis: live lines while it runs, none once stopped, from any position of the game", async () => {
    await setValue("#pgn", "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6")
    await replaceGame("#import")
    await until((s) => s.moves.length === 8, PAGE_MS, "the import")
    await click("#first")
    await click("#next")
    await click("#next")
    let state = await until((s) => s.view === 2, PAGE_MS, "the second position")
    await setValue("#lines-count", "3")
    await click("#analyse")
    state = await until((s) => s.mode === "analyse" && s.infoCount >= 3 && s.lines === 3, 15000, "three live lines")
    // Three lines in SAN, each with its score from White's side; the bar and
    // the best move's arrow beside and on the board.
    const lines = await page.$$eval("#lines li", (l) => l.map((e) => [e.querySelector(".score").textContent,
        e.querySelector(".san").textContent]))
    assert.equal(lines.length, 3)
    for (const [score, san] of lines) {
        assert.match(score, /^([≥≤] )?([+\u2212]?\d+\.\d\d|#\u2212?\d+)$/, score)
        assert.match(san, /^2\. \S+/, san)
    }
    assert.equal(new Set(lines.map(([, san]) => san.split(" ")[1])).size, 3, "three different first moves")
    await waitFor(() => page.$("#board .arrow-engine"), PAGE_MS, "the best move's arrow")
    const bar = await page.$eval("#eval-bar", (e) => ({share: e.dataset.share, height: e.getBoundingClientRect().height}))
    assert.ok(Number(bar.share) > 0 && Number(bar.share) < 100 && bar.height > 200, JSON.stringify(bar))
    const line = await waitFor(async () => (await firstLine()).trim(), PAGE_MS, "a line")
    // The line is in standard algebraic notation, from the position shown.
    const first = line.replace(/^\d+\.(\.\.)?\s*/, "").split(" ")[0]
    assert.doesNotThrow(() => new Chess(state.fen).move(first), `${first} in ${state.fen}`)
    assert.match(line, /^2\. /, line)
    assert.match(await text("#info-depth"), /^\d+/)
    assert.match(await text("#info-nodes"), /\d/)
    assert.ok((await page.$$eval("#plot polyline", (l) => l[0].getAttribute("points"))).length > 0, "the score is plotted")

    // Going on from another position restarts the search there.
    await click("#next")
    state = await until((s) => s.view === 3, PAGE_MS, "the third position")
    const count = state.infoCount
    await until((s) => s.infoCount > count + 2, 15000, "lines from the new position")
    const third = (await firstLine()).replace(/^\d+\.(\.\.)?\s*/, "").split(" ")[0]
    assert.doesNotThrow(() => new Chess(state.fen).move(third), `${third} in ${state.fen}`)
    await assertBoardShows(state.fen)
    // The opening of the position shown, from the book's table.
    await waitFor(async () => (await text("#opening")) === "C40 King's knight opening", PAGE_MS,
        "the opening's name")
    fs.mkdirSync(ARTEFACTS, {recursive: true})
    await page.screenshot({path: path.join(ARTEFACTS, "skarvolin-web.png")})

    await click("#stop")
    state = await until((s) => s.mode === "idle" && !s.thinking, PAGE_MS, "the stop")
    assert.equal(await page.$$eval("#board .arrow-engine", (l) => l.length), 0, "no arrow once stopped")
    // A click on the plot goes to the move under it: here its left end, the start.
    const plot = await page.$eval("#plot", (e) => e.getBoundingClientRect().toJSON())
    await page.mouse.click(plot.x + 2, plot.y + plot.height / 2)
    await until((s) => s.view === 0, PAGE_MS, "the start, from the plot")
    await click("#last")
    await until((s) => s.view === 8, PAGE_MS, "the end")
    await new Promise((r) => setTimeout(r, 800))
    const settled = (await readState()).infoCount
    await new Promise((r) => setTimeout(r, 800))
    assert.equal((await readState()).infoCount, settled, "no line after the stop")
    assert.doesNotMatch(await text("#status"), /Analysing/, "the status follows the stop")

    // Take back drops the line of a position no longer shown.
    assert.notEqual((await firstLine()).trim(), "")
    await click("#takeback")
    await until((s) => s.moves.length === 7, PAGE_MS, "the take-back")
    assert.equal((await text("#lines")).trim(), "", "no old line after take back")
    assert.equal(await page.$$eval("#plot polyline", (l) => l[0].getAttribute("points").split(" ").length), 2,
        "the two positions analysed are plotted")

    // A mate has no move to analyse: the page says so, and analyses the
    // position before it once shown.
    await setValue("#pgn", "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#")
    await replaceGame("#import")
    await until((s) => s.moves.length === 7 && s.view === 7, PAGE_MS, "the import of a mate")
    await click("#analyse")
    state = await until((s) => s.mode === "analyse", PAGE_MS, "the analysis")
    assert.equal(state.thinking, false)
    assert.match(await text("#status"), /Checkmate: White wins\. No move to analyse/)
    await click("#previous")
    await until((s) => s.view === 6 && s.thinking, PAGE_MS, "the analysis of the move before")
    await waitFor(async () => (await firstLine()).trim(), 15000, "a line before the mate")
    assert.match(await text("#status"), /Analysing/)
    await click("#stop")
    await until((s) => s.mode === "idle" && !s.thinking, PAGE_MS, "the stop")
})

test("an engine that dies is reported on the page; the next new game starts a new one", async () => {
    await click("#analyse")
    await until((s) => s.mode === "analyse" && s.thinking, PAGE_MS, "the analysis")
    const [engine] = childrenOf(server.pid)
    process.kill(engine, "SIGKILL")
    await waitFor(() => page.$eval("#message", (e) => !e.hidden && /engine has stopped/.test(e.textContent)), PAGE_MS,
        "the message")
    const dead = await until((s) => !s.engineAlive, PAGE_MS, "the page to know")
    assert.equal(dead.mode, "idle")
    await setValue("#colour", "b")
    await click("#new")
    await until((s) => s.mode === "play" && s.engineAlive, 10000, "a new game")
    const state = await until((s) => s.moves.length === 1 && !s.thinking, ENGINE_MS, "the new engine's first move")
    assertLegalGame(state)
    const engines = childrenOf(server.pid)
    assert.equal(engines.length, 1)
    assert.notEqual(engines[0], engine)
})

test("a move by clicking its piece and then its target, the legal targets dotted", async () => {
    const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
    await setValue("#fen", start)
    await replaceGame("#setup")
    await until((s) => s.fen === start, PAGE_MS, "the position")
    await boardSettled()
    const g1 = await squareCentre("g1")
    await page.mouse.click(g1.x, g1.y)
    const dotted = await waitFor(async () => {
        const squares = await page.$$eval("#board .marker-dot", (l) => l.length)
        return squares === 2 ? squares : null
    }, PAGE_MS, "the two targets of the knight")
    assert.equal(dotted, 2)
    const f3 = await squareCentre("f3")
    await page.mouse.click(f3.x, f3.y)
    const state = await until((s) => s.moves.length === 1, PAGE_MS, "the move")
    assert.deepEqual(state.moves, ["g1f3"])
    assert.equal(await page.$$eval("#board .marker-dot", (l) => l.length), 0)
    await assertBoardShows(state.fen)
})

test("a click at once after a capture, by click or by drag, waits for the board: one move, one drawing, no warning", async () => {
    // The board slides a capture made by clicks for 150 ms and ends a drag a frame
    // later; a fast person clicks a button within that time.
    const warned = pageWarnings.length, failed = pageErrors.length
    for (const how of ["click", "drag"]) {
        for (const then of ["#previous", "#takeback"]) {
            for (const ms of [0, 20, 60, 120]) {
                const what = `exd5 by ${how}, ${then} ${ms} ms later`
                await setValue("#pgn", "1. e4 d5")
                await replaceGame("#import")
                await until((s) => s.mode === "idle" && s.moves.length === 2 && s.view === 2, PAGE_MS, "1. e4 d5")
                await boardSettled()
                // The button's place is read first, so the click after the capture is as quick as a person's.
                const button = await page.$eval(then, (e) => {
                    e.scrollIntoView({block: "nearest"})
                    const r = e.getBoundingClientRect()
                    return {x: r.x + r.width / 2, y: r.y + r.height / 2}
                })
                const e4 = await squareCentre("e4")
                const d5 = await squareCentre("d5")
                if (how === "click") {
                    await page.mouse.click(e4.x, e4.y)
                    await page.mouse.click(d5.x, d5.y)
                } else {
                    await page.mouse.move(e4.x, e4.y)
                    await page.mouse.down()
                    await page.mouse.move(d5.x, d5.y, {steps: 5})
                    await page.mouse.up()
                }
                if (ms) await new Promise((r) => setTimeout(r, ms))
                await page.mouse.click(button.x, button.y)
                // Take back drops the capture; "<" keeps it and shows the position before it.
                const moves = then === "#takeback" ? ["e2e4", "d7d5"] : ["e2e4", "d7d5", "e4d5"]
                const state = await until((s) => s.moves.length === moves.length && s.view === 2, PAGE_MS, what)
                assert.deepEqual(state.moves, moves, what)
                assert.equal(state.fen, "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", what)
                await assertBoardShows(state.fen)
                // Nothing left over: no piece held, no dot, and the next move is taken as usual.
                assert.equal(await page.$$eval("#board .marker-dot", (l) => l.length), 0, what)
                assert.deepEqual(pageWarnings.slice(warned), [], what)
                assert.deepEqual(pageErrors.slice(failed), [], what)
            }
        }
    }
    await drag("e4", "d5")
    let state = await until((s) => s.view === 3, PAGE_MS, "the capture after the last case")
    assert.deepEqual(state.moves, ["e2e4", "d7d5", "e4d5"])
    await assertBoardShows(state.fen)

    // In a game, Take back right after the capture: back to the person's turn
    // before it, whether the engine's reply came or not.
    const before = "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"
    for (const ms of [0, 60]) {
        await setValue("#fen", before)
        await replaceGame("#setup")
        await setValue("#colour", "w")
        await setValue("#time-control", "60+0")
        await click("#play-here")
        await until((s) => s.mode === "play" && s.fen === before && !s.thinking, PAGE_MS, "the game")
        await boardSettled()
        const back = await page.$eval("#takeback", (e) => {
            const r = e.getBoundingClientRect()
            return {x: r.x + r.width / 2, y: r.y + r.height / 2}
        })
        for (const square of ["e4", "d5"]) {
            const at = await squareCentre(square)
            await page.mouse.click(at.x, at.y)
        }
        if (ms) await new Promise((r) => setTimeout(r, ms))
        await page.mouse.click(back.x, back.y)
        state = await until((s) => s.moves.length === 0 && !s.thinking, ENGINE_MS, `Take back ${ms} ms after exd5 in a game`)
        assert.equal(state.mode, "play")
        assert.equal(state.fen, before)
        await assertBoardShows(before)
        assert.deepEqual(pageWarnings.slice(warned), [], `Take back ${ms} ms after exd5 in a game`)
    }
})

test("a promotion offers its choice of piece", async () => {
    await setValue("#fen", "8/P6k/8/8/8/8/8/K7 w - - 0 1")
    await replaceGame("#setup")
    await until((s) => s.moves.length === 0 && s.fen.startsWith("8/P6k"), PAGE_MS, "the position")
    await drag("a7", "a8")
    const knight = await waitFor(() => page.$('#board g.promotion-dialog-button-group[data-piece="wn"]'), PAGE_MS, "the dialog")
    await knight.click()
    const state = await until((s) => s.moves.length === 1, PAGE_MS, "the promotion")
    assert.deepEqual(state.moves, ["a7a8n"])
    assert.ok(state.fen.startsWith("N7/"), state.fen)
    await assertBoardShows(state.fen)
})

test("a move from an earlier position starts a variation: listed, exported, reached by the keys", async () => {
    await setValue("#pgn", "1. e4 e5 2. Nf3 Nc6")
    await replaceGame("#import")
    await until((s) => s.moves.length === 4 && s.view === 4, PAGE_MS, "the import")
    await page.keyboard.press("Home")
    await until((s) => s.view === 0, PAGE_MS, "Home")
    await page.keyboard.press("ArrowRight")
    await page.keyboard.press("ArrowRight")
    await until((s) => s.view === 2, PAGE_MS, "two moves on")
    await drag("f2", "f4")
    const side = await until((s) => s.view === 3, PAGE_MS, "the variation")
    assert.deepEqual(side.moves, ["e2e4", "e7e5", "f2f4"])
    assert.equal(await page.$eval("#moves .variation", (e) => e.textContent), "2.f4")
    await drag("e5", "f4")
    await until((s) => s.view === 4, PAGE_MS, "the variation's second move")
    const pgn = await exportPgn()
    assert.match(pgn, /\n1\. e4 e5 \(?2\. Nf3 \(2\. f4 exf4\) 2\.\.\. Nc6 \*$/, pgn)
    // Imported again, the variation comes back with the game.
    await replaceGame("#import")
    await until((s) => s.moves.length === 4 && s.view === 4, PAGE_MS, "the import of the export")
    assert.equal(await page.$eval("#moves .variation", (e) => e.textContent), "2.f4exf4")
    // The main line is still the game's, from its start to its end.
    await page.keyboard.press("Home")
    await page.keyboard.press("End")
    const main = await until((s) => s.view === 4 && s.moves[2] === "g1f3", PAGE_MS, "the main line's end")
    assert.deepEqual(main.moves, ["e2e4", "e7e5", "g1f3", "b8c6"])
    await page.keyboard.press("ArrowLeft")
    await until((s) => s.view === 3, PAGE_MS, "one back")

    // The right button draws: a drag an arrow, a click a circle; a left click clears them.
    const a = await squareCentre("d2")
    const b = await squareCentre("d4")
    await page.mouse.move(a.x, a.y)
    await page.mouse.down({button: "right"})
    await page.mouse.move(b.x, b.y, {steps: 5})
    await page.mouse.up({button: "right"})
    await page.mouse.click(b.x, b.y, {button: "right"})
    await waitFor(async () => (await page.$$("#board .arrow-success")).length === 1 &&
        (await page.$$("#board .marker-circle-success")).length === 1, PAGE_MS, "an arrow and a circle")
    const h5 = await squareCentre("h5")
    await page.mouse.click(h5.x, h5.y)
    await waitFor(async () => (await page.$$("#board .arrow-success, #board .marker-circle-success")).length === 0,
        PAGE_MS, "the drawings cleared")
})

test("a game at the lowest level survives a reload, clock and level kept, the engine asked on; sound and draw offer", async () => {
    await setValue("#level", "1000")
    await setValue("#colour", "w")
    await setValue("#time-control", "180+2")
    await click("#new")
    let state = await until((s) => s.mode === "play" && s.moves.length === 0, PAGE_MS, "a game")
    assert.equal(state.elo, 1000)
    const tones = () => page.evaluate(() => window.tonesStarted)
    let heard = await tones()
    const knocked = await page.evaluate(() => window.knocks)
    state = await playOneMove()
    assert.ok((await tones()) > heard, "a move sounds")
    assert.ok((await page.evaluate(() => window.knocks)) >= knocked + 2, "a knock of wood for each move")
    // Muted, a move makes no sound, and the switch is kept.
    await click("#mute")
    heard = await tones()
    state = await playOneMove()
    assert.equal(await tones(), heard, "muted")
    // Declined before move 20, whatever the score.
    await click("#draw")
    await waitFor(async () => /declines the draw/.test(await text("#note")), PAGE_MS, "the answer to the offer")
    assert.equal((await readState()).mode, "play")

    // The engine's next search is held, so the page is reloaded with the engine
    // to move; the reloaded page's own search is held too until its state is read.
    await page.setRequestInterception(true)
    const held = []
    const hold = (request) => {
        if (held.length === 2 || !request.url().endsWith("/search")) return request.continue()
        held.push(request) // the first is never answered: the reload drops it
    }
    page.on("request", hold)
    const move = personMove(state.fen)
    await drag(move.from, move.to)
    const before = await until((s) => s.moves.length === state.moves.length + 1, PAGE_MS, "the drag")
    await page.reload()
    assert.ok(dialogs.includes("beforeunload"), "leaving a game in progress asks first")
    const after = await until((s) => s.mode === "play" && s.thinking, 10000, "the game resumed, the engine asked")
    await waitFor(() => held.length === 2, PAGE_MS, "the reloaded page's search")
    assert.deepEqual(after.moves, before.moves)
    assert.equal(after.elo, 1000)
    assert.equal(after.clock.running, "b")
    assert.ok(after.clock.w === before.clock.w, "the person's clock stood still")
    assert.ok(after.clock.b < before.clock.b, "the engine's clock ran through the reload")
    assert.equal(await page.$eval("#level", (e) => e.value), "1000")
    assert.equal(await page.$eval("#mute", (e) => e.checked), true)
    page.off("request", hold)
    await held[1].continue()
    await page.setRequestInterception(false)
    state = await until((s) => s.moves.length === before.moves.length + 1 && !s.thinking, ENGINE_MS, "the engine's move")
    assertLegalGame(state)
    await assertBoardShows(state.fen)

    await click("#mute")
    heard = await tones()
    // On to the end: mate, a draw, or a resignation after 40 moves.
    for (let i = 0; i < 40 && state.mode === "play"; i++) state = await playOneMove()
    assert.ok((await tones()) > heard, "unmuted, moves sound again")
    if (state.mode === "play") {
        await click("#resign")
        await answer(true)
        state = await until((s) => s.mode === "over", PAGE_MS, "the resignation")
    }
    assertLegalGame(state)
    assert.notEqual(state.result, "*", state.status)
    // Over, the game still comes back, and leaving asks nothing.
    const asked = dialogs.length
    await page.reload()
    const back = await until((s) => s.engineAlive, 10000, "the page again")
    assert.equal(dialogs.length, asked)
    assert.deepEqual([back.mode, back.result, back.moves], [state.mode, state.result, state.moves])
})

test("in a game the engine's thinking is hidden unless its switch shows it; Resign and New game ask first; over, no take-back", async () => {
    const hidden = async () => ({
        lines: (await text("#lines")).trim(), score: await text("#info-score"), depth: await text("#info-depth"),
        bar: await text("#eval-text"), share: await page.$eval("#eval-bar", (e) => e.dataset.share),
        plot: await page.$eval("#plot polyline", (e) => e.getAttribute("points")),
    })
    const none = {lines: "", score: "", depth: "", bar: "", share: "50.0", plot: ""}
    await setChecked("#show-thinking", false)
    await setValue("#colour", "w")
    await setValue("#level", "1350")
    await setValue("#time-control", "60+0")
    await click("#new")
    await until((s) => s.mode === "play" && s.moves.length === 0, PAGE_MS, "a game")
    let state = await playOneMove()
    assert.ok(state.infoCount > 0, "the engine searched")
    assert.deepEqual(await hidden(), none, "nothing of the engine's search shows during the game")
    // The switch shows the engine's lines, from its next search on.
    await setChecked("#show-thinking", true)
    state = await playOneMove()
    await waitFor(async () => (await text("#info-depth")) !== "" && (await text("#eval-text")) !== "", PAGE_MS,
        "the engine's thinking shown")
    await setChecked("#show-thinking", false)
    assert.deepEqual(await hidden(), none, "hidden again")

    // Resign and New game ask; No keeps the game as it was.
    await click("#resign")
    await answer(false)
    await click("#new")
    await answer(false)
    await new Promise((r) => setTimeout(r, 300))
    let now = await readState()
    assert.equal(now.mode, "play")
    assert.deepEqual(now.moves, state.moves)
    await click("#resign")
    await answer(true)
    const over = await until((s) => s.mode === "over", PAGE_MS, "the resignation")
    assert.equal(over.result, "0-1")
    // Over, the engine's view of the game is shown, and the game can no longer be taken back.
    await waitFor(async () => (await hidden()).plot !== "", PAGE_MS, "the plot of the game")
    assert.equal(await page.$eval("#takeback", (e) => e.disabled), true, "Take back is off once the game is over")
    await page.keyboard.press("ArrowLeft")
    now = await until((s) => s.view === over.moves.length - 1, PAGE_MS, "a look back")
    assert.deepEqual(now.moves, over.moves)
    assert.equal(now.result, "0-1")
    // An ended game needs no question for a new one.
    await click("#new")
    await until((s) => s.mode === "play" && s.moves.length === 0, PAGE_MS, "a new game without a question")
    await click("#resign")
    await answer(true)
    await until((s) => s.mode === "over", PAGE_MS, "the resignation")
})

test("the evaluation bar turns with the board and is cleared with a new position", async () => {
    await setValue("#pgn", "1. e4 e5 2. Nf3 Nc6")
    await replaceGame("#import")
    await until((s) => s.mode === "idle" && s.moves.length === 4, PAGE_MS, "the import")
    assert.equal(await text("#eval-text"), "", "no score from an earlier game")
    await click("#analyse")
    await waitFor(async () => (await text("#eval-text")) !== "", 15000, "a score")
    await click("#stop")
    await until((s) => s.mode === "idle" && !s.thinking, PAGE_MS, "the stop")
    // White's share stands on White's side of the board.
    const whiteEnd = () => page.evaluate(() => {
        const bar = document.querySelector("#eval-bar").getBoundingClientRect()
        const fill = document.querySelector("#eval-fill").getBoundingClientRect()
        return Math.abs(fill.bottom - bar.bottom) < 1 ? "bottom" : Math.abs(fill.top - bar.top) < 1 ? "top" : "none"
    })
    assert.equal(await whiteEnd(), "bottom")
    await click("#flip")
    await waitFor(async () => (await bottomDrawn()) === "b" && (await whiteEnd()) === "top", PAGE_MS, "the bar turned")
    await click("#flip")
    await waitFor(async () => (await bottomDrawn()) === "w" && (await whiteEnd()) === "bottom", PAGE_MS, "the bar back")
    await setValue("#fen", MATE_IN_ONE)
    await replaceGame("#setup")
    await until((s) => s.fen === MATE_IN_ONE, PAGE_MS, "the position")
    assert.equal(await text("#eval-text"), "")
    assert.equal(await page.$eval("#eval-bar", (e) => e.dataset.share), "50.0")
})

test("keys: the Lines list and the PGN box give the arrows back to the game; comments and glyphs in the list", async () => {
    await setValue("#pgn", "1. e4! {the best} e5 2. Nf3 Nc6?! *")
    await replaceGame("#import")
    await until((s) => s.mode === "idle" && s.view === 4, PAGE_MS, "the import")
    // The last case's game had four moves too: the glyphs tell this one is in.
    const listed = async () =>
        page.$eval("#moves", (e) => [...e.querySelectorAll(".move")].map((m) => m.textContent).join(" "))
    await waitFor(async () => /!/.test(await listed()), PAGE_MS, "the imported glyphs")
    assert.equal(await listed(), "e4! … e5 \u2658f3 \u2658c6?!")
    assert.equal(await text("#moves .comment"), "the best")
    // A choice in the Lines list, then the arrows move through the game.
    await page.focus("#lines-count")
    const lines = await page.$eval("#lines-count", (e) => e.value)
    await page.keyboard.press("ArrowUp")
    const chosen = await waitFor(async () => {
        const value = await page.$eval("#lines-count", (e) => e.value)
        return value !== lines ? value : null
    }, PAGE_MS, "a new number of lines")
    await page.keyboard.press("ArrowLeft")
    await until((s) => s.view === 3, PAGE_MS, "one move back after the list")
    assert.equal(await page.$eval("#lines-count", (e) => e.value), chosen)
    // In the PGN box the arrows are the text's, until a click on the board.
    await click("#pgn")
    await page.keyboard.press("ArrowLeft")
    await new Promise((r) => setTimeout(r, 200))
    assert.equal((await readState()).view, 3, "the arrow stays in the text")
    const h5 = await squareCentre("h5")
    await page.mouse.click(h5.x, h5.y)
    await page.keyboard.press("ArrowLeft")
    await until((s) => s.view === 2, PAGE_MS, "one move back after a click on the board")
})

test("a new game starts with an empty PGN box; an imported game's players are named on the clocks", async () => {
    const opera = '[White "Morphy, Paul"]\n[Black "Duke Karl / Count Isouard"]\n\n1. e4 e5 2. Nf3 d6 *'
    await setValue("#pgn", opera)
    await replaceGame("#import")
    await until((s) => s.mode === "idle" && s.moves.length === 4, PAGE_MS, "the import")
    // The last case left an imported game of four moves too, and the click on
    // Import waits for the board's slide of that case's last move: the names,
    // which only this game has, tell that the import is done.
    await waitFor(async () => /Morphy, Paul/.test(await text("#clock-bottom .who")), PAGE_MS,
        "White's name on the bottom clock")
    await waitFor(async () => /Duke Karl \/ Count Isouard/.test(await text("#clock-top .who")), PAGE_MS,
        "Black's name on the top clock")
    await exportPgn()
    assert.equal(await page.$eval("#download", (e) => e.hidden), false)
    await setValue("#colour", "w")
    await click("#new")
    await until((s) => s.mode === "play" && s.moves.length === 0, PAGE_MS, "a game")
    assert.equal(await page.$eval("#pgn", (e) => e.value), "", "no old export in the box")
    assert.equal(await page.$eval("#download", (e) => e.hidden), true, "no old download link")
    assert.doesNotMatch(await text("#clock-top .who"), /Morphy|Duke/)
    await click("#resign")
    await answer(true)
    await until((s) => s.mode === "over", PAGE_MS, "the resignation")
})

test("below full strength the engine takes a human's time, so its clock runs down", async () => {
    await setChecked("#human-time", true)
    try {
        await setValue("#colour", "b")
        await setValue("#level", "1000")
        await setValue("#time-control", "60+0")
        await click("#new")
        const state = await until((s) => s.mode === "play" && s.moves.length === 1 && !s.thinking, ENGINE_MS,
            "the engine's first move")
        // A second or so of sixty, where its search alone takes a few milliseconds.
        assert.ok(state.clock.w < 59500 && state.clock.w > 50000, JSON.stringify(state.clock))
        await click("#resign")
        await answer(true)
        await until((s) => s.mode === "over", PAGE_MS, "the resignation")
    } finally {
        await setChecked("#human-time", false)
    }
})

test("a premove made while the engine thinks is played once it has moved; a right click cancels one", async () => {
    const framed = () => page.$$eval("#board .marker-frame-primary", (l) => l.length)
    await setChecked("#human-time", true) // the engine takes a second or so: time for a premove
    try {
        await setValue("#colour", "w")
        await setValue("#level", "1000")
        await setValue("#time-control", "60+0")
        await click("#new")
        await until((s) => s.mode === "play" && s.moves.length === 0, PAGE_MS, "a game")
        await drag("e2", "e4")
        await until((s) => s.moves.length === 1 && s.thinking, PAGE_MS, "the engine thinking")
        await drag("d2", "d4")
        await waitFor(async () => (await framed()) === 2, PAGE_MS, "the premove framed")
        assert.equal((await readState()).moves.length, 1, "kept until the engine has moved")
        let state = await until((s) => s.moves.length === 3, ENGINE_MS, "the premove played")
        assert.equal(state.moves[2], "d2d4")
        await assertBoardShows(state.fen)
        assert.equal(await framed(), 0)
        // Another, by clicks, cancelled by a right click on the board.
        await until((s) => s.moves.length === 3 && s.thinking, PAGE_MS, "the engine thinking again")
        for (const square of ["b1", "c3"]) {
            const at = await squareCentre(square)
            await page.mouse.click(at.x, at.y)
        }
        await waitFor(async () => (await framed()) === 2, PAGE_MS, "the second premove framed")
        const h4 = await squareCentre("h4")
        await page.mouse.click(h4.x, h4.y, {button: "right"})
        await waitFor(async () => (await framed()) === 0, PAGE_MS, "the premove cancelled")
        state = await until((s) => s.moves.length === 4 && !s.thinking, ENGINE_MS, "the engine's move")
        await new Promise((r) => setTimeout(r, 400))
        assert.equal((await readState()).moves.length, 4, "no cancelled premove played")
        await click("#resign")
        await answer(true)
        await until((s) => s.mode === "over", PAGE_MS, "the resignation")
    } finally {
        await setChecked("#human-time", false)
    }
})

test("a game played by mouse to its result, then Rematch with the colours swapped, then its review", async () => {
    await setValue("#fen", MATE_IN_ONE)
    await replaceGame("#setup")
    await until((s) => s.fen === MATE_IN_ONE && s.mode === "idle", PAGE_MS, "the position")
    await waitFor(async () => !(await page.$eval("#result", (e) => e.open)), PAGE_MS, "no result shown")
    await setValue("#colour", "w")
    await setValue("#time-control", "60+0")
    await click("#play-here")
    await until((s) => s.mode === "play" && !s.thinking, PAGE_MS, "the game")
    await drag("d1", "d8")
    const over = await until((s) => s.mode === "over", PAGE_MS, "the mate")
    assert.equal(over.result, "1-0")
    await waitFor(() => page.$eval("#result", (e) => e.open), PAGE_MS, "the result")
    assert.equal(await text("#result-score"), "1\u20130")
    assert.match(await text("#result-text"), /^Checkmate: White wins/)
    await click("#rematch")
    const rematch = await until((s) => s.mode === "play" && s.moves.length === 1, ENGINE_MS, "the rematch and the engine's first move")
    assert.equal(rematch.person, "b", "the colours are swapped")
    assert.equal(rematch.startFen, new Chess().fen(), "a rematch starts from the start")
    assert.equal(await page.$eval("#result", (e) => e.open), false)
    assert.equal(await page.$eval("#colour", (e) => e.value), "b")
    await until((s) => !s.thinking, ENGINE_MS, "the person's turn")
    await click("#resign")
    await answer(true)
    await waitFor(() => page.$eval("#result", (e) => e.open), PAGE_MS, "the result")
    assert.equal(await text("#result-score"), "1\u20130")
    await click("#review")
    await until((s) => s.reviewing, PAGE_MS, "the review")
    assert.equal(await page.$eval("#result", (e) => e.open), false)
    await until((s) => !s.reviewing && !s.thinking, 15000, "the end of the review")
    assert.equal(await page.$$eval("table.review tr[data-side]", (l) => l.length), 2, "each side's figures")
})

test("a review of a 30-move game in one pass: every position searched, the blunder found and marked ?? in the export", async () => {
    const game = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 " +
        "10. d4 Nbd7 11. Nbd2 Bb7 12. Bc2 Re8 13. Nf1 Bf8 14. Ng3 g6 15. a4 c5 16. d5 c4 17. Bg5 h6 18. Be3 Nc5 " +
        "19. Qd2 h5 20. Bg5 Be7 21. Qf4 exf4 22. Bxf4 Nh7 23. Nf1 Bf6 24. Ne3 Bg7 25. Rad1 Qb6 26. Kh1 Rad8 " +
        "27. Ng1 Bc8 28. Bd3 Re7 29. Nf3 Rde8 30. Kg1 Kh8 *"
    await setValue("#pgn", game)
    await replaceGame("#import")
    await until((s) => s.mode === "idle" && s.moves.length === 60, PAGE_MS, "the import")
    await setValue("#review-time", "0.2")
    await click("#review-game")
    await until((s) => s.reviewing, PAGE_MS, "the review")
    await waitFor(async () => /^Reviewing the game: position \d+ of 61/.test(await text("#review-box")), PAGE_MS, "its progress")
    const done = await until((s) => !s.reviewing, 60000, "the end of the review")
    assert.equal(done.scores.filter((s) => s === null).length, 0, "every position has its score")
    // 21. Qf4?? gives the queen away.
    const accuracy = await page.$$eval("table.review tr[data-side]", (l) => l.map((r) => [r.dataset.side,
        Number(r.querySelector(".accuracy").textContent.replace("%", "")), Number(r.querySelector(".blunder").textContent)]))
    assert.equal(accuracy.length, 2)
    const [white, black] = accuracy
    assert.ok(white[2] >= 1, `White's blunders: ${JSON.stringify(accuracy)}`)
    assert.ok(white[1] >= 0 && white[1] < black[1] && black[1] <= 100, JSON.stringify(accuracy))
    const pgn = await exportPgn()
    assert.match(pgn, /21\.\s+Qf4\s+\$4\s+\{Blunder\.\s+Better\s+was\s+\S+\.\}/, pgn)
    assert.match(pgn, /\(21\.\s+(?!Qf4)/, "the better line is a variation")
    // The export reads back with its marks.
    const check = new Chess()
    check.loadPgn(pgn)
    assert.equal(check.history().length, 60)
    // On the board, as the sites show it: the move's class on its square, the
    // better move as an arrow; on the plot, a mark at each fault that goes there.
    await page.$$eval("#moves .row .move", (l) => l.find((e) => e.title === "Qf4").click())
    await until((s) => s.view === 41, PAGE_MS, "21. Qf4 shown")
    // The bar shows no score of the review's last position beside another one.
    await waitFor(async () => (await text("#eval-text")) === "", PAGE_MS, "the bar without the last position's score")
    await waitFor(() => page.$eval("#review-badge", (e) => !e.hidden && e.textContent === "??" && e.dataset.square === "f4"),
        PAGE_MS, "the blunder's mark on f4")
    const badge = await page.$eval("#review-badge", (e) => e.getBoundingClientRect().toJSON())
    const f4 = await page.$eval('#board rect[data-square="f4"]', (e) => e.getBoundingClientRect().toJSON())
    assert.ok(Math.abs(badge.left + badge.width * 0.75 - f4.right) < 3 && Math.abs(badge.top + badge.height * 0.25 - f4.top) < 3,
        `the mark at f4's corner: ${JSON.stringify([badge, f4])}`)
    assert.equal(await page.$$eval("#board .arrow-better", (l) => l.length), 1, "the better move's arrow")
    const plot = await page.$eval("#plot", (e) => e.getBoundingClientRect().toJSON())
    assert.ok(plot.width >= 300 && plot.height >= 90, `the plot is readable: ${JSON.stringify(plot)}`)
    const marks = await page.$$eval("#plot .mark", (l) => l.map((m) => [m.classList[1], Number(m.dataset.ply)]))
    assert.ok(marks.some(([kind, ply]) => kind === "blunder" && ply === 41), JSON.stringify(marks))
    const other = marks.find(([, ply]) => ply !== 41) || marks[0]
    await page.$eval(`#plot .mark[data-ply="${other[1]}"]`, (m) => m.dispatchEvent(new MouseEvent("click", {bubbles: true})))
    await until((s) => s.view === other[1], PAGE_MS, "the position of the mark clicked")
    // A move with no fault has no mark and no arrow.
    await page.$$eval("#moves .row .move", (l) => l.find((e) => e.title === "e4").click())
    await waitFor(() => page.$eval("#review-badge", (e) => e.hidden), PAGE_MS, "no mark on 1. e4")
    assert.equal(await page.$$eval("#board .arrow-better", (l) => l.length), 0)
    // The review's figures and marks are kept across a reload.
    await page.reload()
    await until((s) => s.engineAlive && s.moves.length === 60, PAGE_MS, "the reloaded page")
    assert.equal(await page.$$eval("table.review tr[data-side]", (l) => l.length), 2, "the figures after the reload")
    await page.$$eval("#moves .row .move", (l) => l.find((e) => e.title === "Qf4").click())
    await waitFor(() => page.$eval("#review-badge", (e) => !e.hidden && e.textContent === "??"), PAGE_MS, "the mark after the reload")
    assert.equal(await page.$$eval("#board .arrow-better", (l) => l.length), 1, "the arrow after the reload")
    await setChecked("#human-time", false)
})

test("themes: the system's dark, a chosen light or dark, the board's colours; all kept; captured pieces by the clocks", async () => {
    const background = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor)
    const dark = (rgb) => rgb.match(/\d+/g).slice(0, 3).reduce((a, b) => a + Number(b), 0) < 3 * 90
    const saved = () => page.evaluate(() => JSON.parse(localStorage.getItem("skarvolin.settings")))
    try {
        await setValue("#theme", "auto")
        assert.equal(dark(await background()), false, "the light theme by default")
        await page.emulateMediaFeatures([{name: "prefers-color-scheme", value: "dark"}])
        await waitFor(async () => dark(await background()), PAGE_MS, "the system's dark theme")
        await setValue("#theme", "light")
        await waitFor(async () => !dark(await background()), PAGE_MS, "light, chosen over the system's dark")
        await setValue("#theme", "dark")
        await page.emulateMediaFeatures([{name: "prefers-color-scheme", value: "light"}])
        await waitFor(async () => dark(await background()), PAGE_MS, "dark, chosen over the system's light")
        assert.equal((await saved()).theme, "dark")
        await setValue("#board-theme", "green")
        assert.equal(await page.$eval("#board svg.cm-chessboard", (e) => e.classList.contains("green") &&
            !e.classList.contains("default")), true)
        assert.equal((await saved())["board-theme"], "green")
        // The second piece set, the page's own: its sprite in place of the standard one, kept.
        await setValue("#piece-set", "skarvolin")
        await waitFor(() => page.evaluate(() => /Skarvolin pieces/.test(document.getElementById("cm-chessboard-sprite").innerHTML) &&
            document.querySelectorAll("#cm-chessboard-sprite g#wk").length === 1), PAGE_MS, "the Skarvolin pieces")
        assert.equal((await saved())["piece-set"], "skarvolin")
        await setValue("#piece-set", "standard")
        await waitFor(() => page.evaluate(() => !/Skarvolin pieces/.test(document.getElementById("cm-chessboard-sprite").innerHTML) &&
            document.querySelectorAll("#cm-chessboard-sprite g#wk").length === 1), PAGE_MS, "the standard pieces again")
        // What each side took, and who is ahead, beside its clock.
        await setValue("#pgn", "1. e4 d5 2. exd5 Nf6 3. c4 c6 4. dxc6 Nxc6")
        await replaceGame("#import")
        await until((s) => s.mode === "idle" && s.view === 8, PAGE_MS, "the import")
        // 1. e4 d5 2. exd5 Nf6 3. c4 c6 4. dxc6 Nxc6: White a pawn up, shown beside White alone.
        await waitFor(async () => (await text('.clock[data-side="w"] .taken')) === "\u265f +1" &&
            (await text('.clock[data-side="b"] .taken')) === "", PAGE_MS, "the material difference")
    } finally {
        await setValue("#theme", "auto")
        await setValue("#board-theme", "default")
        await page.emulateMediaFeatures([])
    }
})

test("layouts: desktop, and a phone's 390×844 with the board, both clocks and the move buttons on one screen", async () => {
    fs.mkdirSync(ARTEFACTS, {recursive: true})
    try {
        // A laptop's screen, light and dark: the board as large as its height allows.
        await page.setViewport({width: 1366, height: 800})
        await boardSettled()
        await page.evaluate(() => window.scrollTo(0, 0))
        await page.screenshot({path: path.join(ARTEFACTS, "skarvolin-web-desktop.png")})
        await page.emulateMediaFeatures([{name: "prefers-color-scheme", value: "dark"}])
        await page.screenshot({path: path.join(ARTEFACTS, "skarvolin-web-desktop-dark.png")})
        await page.emulateMediaFeatures([])
        const wide = await page.$eval("#board", (e) => e.getBoundingClientRect().toJSON())
        assert.ok(wide.width >= 640 && wide.bottom <= 800, `the board on 1366×800: ${JSON.stringify(wide)}`)
        // Beside it, in view with it: both players' strips, the moves, the engine's lines and the plot.
        for (const selector of ["#clock-top", "#clock-bottom", "#moves", "#lines", "#plot", "#new", "#resign"]) {
            const box = await page.$eval(selector, (e) => e.getBoundingClientRect().toJSON())
            assert.ok(box.left >= wide.right && box.top >= 0 && box.bottom <= 800 && box.right <= 1366,
                `${selector} beside the board: ${JSON.stringify(box)}`)
        }
        // The page centred: as much room left of the board as right of the column beside it.
        const layout = await page.$eval("#layout", (e) => {
            const boxes = [...e.children].map((c) => c.getBoundingClientRect())
            return {left: Math.min(...boxes.map((b) => b.left)), right: Math.max(...boxes.map((b) => b.right))}
        })
        assert.ok(Math.abs(layout.left - (1366 - layout.right)) <= 16, `centred: ${JSON.stringify(layout)}`)
        // Its corner makes it smaller, kept with the settings; Fit gives it the window again.
        const side = await page.$eval("#board-side", (e) => e.getBoundingClientRect().toJSON())
        await page.mouse.move(side.right - 3, side.bottom - 3)
        await page.mouse.down()
        await page.mouse.move(side.right - 203, side.bottom - 3, {steps: 5})
        await page.mouse.up()
        const smaller = await waitFor(async () => {
            const w = await page.$eval("#board", (e) => e.getBoundingClientRect().width)
            return Math.abs(w - (wide.width - 200)) < 8 ? w : null
        }, PAGE_MS, "the board made smaller by its corner")
        await waitFor(() => page.evaluate(() => /^\d+(\.\d+)?px$/.test(JSON.parse(localStorage.getItem("skarvolin.settings"))["board-width"])),
            PAGE_MS, "the size kept")
        await boardSettled()
        await click("#fit-board")
        await waitFor(async () => Math.abs((await page.$eval("#board", (e) => e.getBoundingClientRect().width)) - wide.width) < 2,
            PAGE_MS, `the board fitted again (from ${smaller})`)
        await page.setViewport({width: 1920, height: 1080})
        await boardSettled()
        await page.screenshot({path: path.join(ARTEFACTS, "skarvolin-web-full-hd.png")})
        const large = await page.$eval("#board", (e) => e.getBoundingClientRect().toJSON())
        assert.ok(large.width >= 860 && large.bottom <= 1080, `the board on 1920×1080: ${JSON.stringify(large)}`)
        await page.setViewport({width: 390, height: 844, isMobile: true, hasTouch: true})
        await boardSettled()
        // As a phone opens the page: at its top.
        await page.evaluate(() => window.scrollTo(0, 0))
        await new Promise((r) => setTimeout(r, 300))
        await page.screenshot({path: path.join(ARTEFACTS, "skarvolin-web-phone.png")})
        await page.emulateMediaFeatures([{name: "prefers-color-scheme", value: "dark"}])
        await page.screenshot({path: path.join(ARTEFACTS, "skarvolin-web-phone-dark.png")})
        await page.emulateMediaFeatures([])
        for (const selector of ["#board", "#clock-top", "#clock-bottom", "#nav", "#eval-bar", "#new", "#resign", "#draw"]) {
            const box = await page.$eval(selector, (e) => e.getBoundingClientRect().toJSON())
            assert.ok(box.left >= 0 && box.top >= 0 && box.right <= 390 && box.bottom <= 844 && box.width > 0,
                `${selector} ${JSON.stringify(box)}`)
        }
        const board = await page.$eval("#board", (e) => e.getBoundingClientRect().width)
        assert.ok(board >= 380, `the board is ${board} px wide: the phone's width`)
        assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 390, "no sideways scrolling")
        // The level's text whole; New game from the choices under the board brings the board back in view.
        const level = await page.$eval("#level", (e) => [e.scrollWidth, e.clientWidth, e.getBoundingClientRect().right])
        assert.ok(level[2] <= 390, `the level's menu: ${level}`)
        await page.evaluate(() => document.getElementById("pgn").scrollIntoView())
        await setValue("#colour", "w")
        await setValue("#time-control", "60+0")
        await newGame()
        await until((s) => s.mode === "play" && s.moves.length === 0, PAGE_MS, "a game")
        await waitFor(async () => {
            const box = await page.$eval("#board", (e) => e.getBoundingClientRect().toJSON())
            return box.top >= 0 && box.bottom <= 844
        }, PAGE_MS, "the board in view after New game")
        await click("#resign")
        await answer(true)
        await until((s) => s.mode === "over", PAGE_MS, "the game resigned")
    } finally {
        await page.setViewport({width: 1200, height: 900})
    }
})

test("a game in progress is given up only if the person says so: Set up FEN and Import PGN ask, and No keeps it", async () => {
    await setValue("#colour", "w")
    await setValue("#level", "1000")
    await setValue("#time-control", "60+0")
    await newGame()
    await until((s) => s.mode === "play" && s.moves.length === 0, PAGE_MS, "a game")
    await playOneMove()
    const game = await readState()
    for (const [box, value, button] of [["#fen", MATE_IN_ONE, "#setup"], ["#pgn", "1. d4 d5 *", "#import"]]) {
        await setValue(box, value)
        await click(button)
        await answer(false)
        const kept = await readState()
        assert.equal(kept.mode, "play", button)
        assert.deepEqual(kept.moves, game.moves, `${button}: the game is kept`)
    }
    await setValue("#fen", MATE_IN_ONE)
    await click("#setup")
    await answer(true)
    await until((s) => s.mode === "idle" && s.fen === MATE_IN_ONE, PAGE_MS, "the position set up")
    // A position whose side not to move is in check is no position: refused at once, nothing lost.
    await setValue("#fen", "4k2R/8/8/8/8/8/8/4K3 w - - 0 1")
    await click("#setup")
    await waitFor(async () => /Bad FEN: the side not to move \(Black\) is in check/.test(await text("#message")), PAGE_MS,
        "the refusal")
    assert.equal((await readState()).fen, MATE_IN_ONE)
})

test("no stale status: a review started during analysis, a reload mid-analysis; New game during a review ends it cleanly", async () => {
    await setValue("#pgn", "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *")
    await replaceGame("#import")
    await until((s) => s.mode === "idle" && s.moves.length === 6, PAGE_MS, "the import")
    await click("#analyse")
    await until((s) => s.mode === "analyse" && s.lines > 0, ENGINE_MS, "the analysis")
    await setValue("#review-time", "1")
    await click("#review-game")
    const reviewing = await until((s) => s.reviewing, PAGE_MS, "the review")
    assert.doesNotMatch(reviewing.status, /Analysing/)
    // A review survives a reload: it goes on from where it was.
    const part = await until((s) => s.review && s.review.done >= 2, 20000, "two positions reviewed")
    await page.reload()
    const resumed = await until((s) => s.engineAlive && s.reviewing, PAGE_MS, "the review going on after the reload")
    assert.ok(resumed.review.done >= part.review.done, JSON.stringify([part.review, resumed.review]))
    // New game meanwhile: the review ends, with no error.
    const errors = pageErrors.length
    await setValue("#level", "1000")
    await setValue("#time-control", "60+0")
    await click("#new")
    await until((s) => s.mode === "play" && !s.reviewing, PAGE_MS, "the new game")
    // The review's pass had a position under way: it ends too, with no error.
    await until((s) => s.reviewPasses === 0, PAGE_MS, "the review's pass to end")
    assert.deepEqual(pageErrors.slice(errors), [])
    await click("#resign")
    await answer(true)
    await until((s) => s.mode === "over", PAGE_MS, "the game resigned")
    // An analysis does not survive a reload, and the status says so.
    await setValue("#fen", MATE_IN_ONE)
    await replaceGame("#setup")
    await click("#analyse")
    await until((s) => s.mode === "analyse" && /Analysing/.test(s.status), PAGE_MS, "the analysis")
    await page.reload()
    const reloaded = await until((s) => s.engineAlive, PAGE_MS, "the reloaded page")
    assert.equal(reloaded.mode, "idle")
    assert.doesNotMatch(reloaded.status, /Analysing/)
    await setChecked("#human-time", false)
})

test("a mate found reads its depth, not the engine's last; a repetition is scored a draw by the review", async () => {
    // The engine mates at once and runs its iterations out (depth 100, seldepth 1):
    // the game over, its thinking shown reads the depth the mate was found at.
    await setValue("#fen", MATE_IN_ONE)
    await replaceGame("#setup")
    await setValue("#colour", "b")
    await setValue("#level", "1000")
    await setValue("#time-control", "60+0")
    await click("#play-here")
    await until((s) => s.mode === "over", ENGINE_MS, "the engine's mate")
    assert.match(await text("#info-score"), /#1$/) // its last report may bound the mate
    const depth = await text("#info-depth")
    assert.ok(/^\d+$/.test(depth) && Number(depth) < 20, `depth shown: ${depth}`)
    await setValue("#colour", "w")
    // White a queen up lets Black repeat the position: the last position is a
    // draw by the rules, and Black's move to it is no fault.
    await setValue("#pgn", '[SetUp "1"]\n[FEN "k7/8/8/8/8/8/8/KQ6 w - - 0 1"]\n\n1. Qb2 Ka7 2. Qb1 Ka8 3. Qb2 Ka7 4. Qb1 Ka8 *')
    await replaceGame("#import")
    await until((s) => s.mode === "idle" && s.moves.length === 8, PAGE_MS, "the import")
    await setValue("#review-time", "0.2")
    await click("#review-game")
    await until((s) => s.reviewing, PAGE_MS, "the review")
    const done = await until((s) => !s.reviewing, 30000, "the end of the review")
    assert.equal(done.scores[8], 0, `the repeated position: ${JSON.stringify(done.scores)}`)
    const pgn = await exportPgn()
    assert.doesNotMatch(pgn, /4\.\.\.\s+Ka8\s+\$[246]/, pgn)
})

test("keyboard and screen reader: the board takes the focus and is named, moves typed as SAN or coordinates, every control named in words", async () => {
    await setValue("#colour", "w")
    await setValue("#level", "1000")
    await setValue("#time-control", "60+0")
    await newGame()
    await until((s) => s.mode === "play" && s.moves.length === 0 && !s.thinking, PAGE_MS, "a game")
    // Tab reaches the board; the board says what is on it.
    await page.$eval("#flip", (e) => e.focus())
    let reached = false
    for (let i = 0; i < 40 && !reached; i++) {
        await page.keyboard.press("Tab")
        reached = await page.evaluate(() => document.activeElement && document.activeElement.id === "board")
    }
    assert.ok(reached, "Tab reaches the board")
    assert.match(await page.$eval("#board", (e) => e.getAttribute("aria-label")),
        /^Chess board: White to move\. White: king e1, queen d1, rooks a1 h1, .*Black: king e8,/)
    // On the board a letter starts a move in the move box; Enter plays it.
    await page.keyboard.type("e4")
    await page.keyboard.press("Enter")
    let state = await until((s) => s.moves.length === 2 && !s.thinking, ENGINE_MS, "1. e4 and the reply")
    assert.equal(state.moves[0], "e2e4")
    assert.match(await page.$eval("#board", (e) => e.getAttribute("aria-label")), /^Chess board: White to move after /)
    for (const typed of ["Nf3", "b1c3"]) {
        const before = state.moves.length
        await page.$eval("#move-input", (e) => e.focus())
        await page.keyboard.type(typed)
        await page.keyboard.press("Enter")
        state = await until((s) => s.moves.length === before + 2 && !s.thinking, ENGINE_MS, `${typed} and the reply`)
        assert.equal(state.moves[before], {Nf3: "g1f3", b1c3: "b1c3"}[typed])
    }
    // An illegal move is said so, and nothing is played.
    await page.$eval("#move-input", (e) => e.focus())
    await page.keyboard.type("Ke5")
    await page.keyboard.press("Enter")
    await waitFor(async () => /Not a legal move here: Ke5/.test(await text("#message")), PAGE_MS, "the refusal")
    assert.equal((await readState()).moves.length, state.moves.length)
    await page.$eval("#move-input", (e) => (e.value = ""))
    // The arrows step through the moves from the board.
    await page.$eval("#board", (e) => e.focus())
    await page.keyboard.press("ArrowLeft")
    await until((s) => s.view === state.moves.length - 1, PAGE_MS, "one move back")
    await page.keyboard.press("ArrowRight")
    await until((s) => s.view === state.moves.length, PAGE_MS, "forward again")
    // Every control has a name in words, for a screen reader.
    const unnamed = await page.$$eval("button, select, input, textarea, [tabindex]", (l) => l.filter((e) => e.offsetParent !== null ||
        e.closest("dialog")).map((e) => {
        const label = e.getAttribute("aria-label") || (e.labels && [...e.labels].map((x) => x.textContent).join(" ")) ||
            (e.tagName === "BUTTON" ? e.textContent : "") || e.getAttribute("placeholder") || ""
        return /[A-Za-z]{2,}/.test(label) ? null : `${e.tagName}#${e.id}: ${label}`
    }).filter((x) => x))
    assert.deepEqual(unnamed, [])
    assert.equal(await page.$eval("#previous", (e) => e.getAttribute("aria-label")), "Previous move")
    await click("#resign")
    await answer(true)
    await until((s) => s.mode === "over", PAGE_MS, "the game resigned")
})

test("a second tab shows the game and follows it, with no engine of its own; taking it over moves the one engine there", async () => {
    await setValue("#colour", "w")
    await setValue("#level", "1000")
    await setValue("#time-control", "60+0")
    await newGame()
    await until((s) => s.mode === "play" && s.moves.length === 0 && !s.thinking, PAGE_MS, "a game")
    await playOneMove()
    const games = async () => (await (await fetch(server.url + "/api/status")).json()).games
    const second = await chromium.browser.newPage()
    const secondErrors = []
    second.on("pageerror", (e) => secondErrors.push(e.message))
    try {
        await second.goto(server.url + "/")
        const readSecond = () => second.evaluate(() => window.skarvolinState())
        await waitFor(async () => (await readSecond()).elsewhere, PAGE_MS, "the second tab to see the game held")
        assert.equal(await second.$eval("#elsewhere", (e) => e.hidden), false)
        // Its banner over the board leaves the whole board in view at 1366×800.
        await second.setViewport({width: 1366, height: 800})
        await waitFor(() => second.$eval("#board", (e) => {
            const box = e.getBoundingClientRect()
            return box.width >= 640 && box.top >= 0 && box.bottom <= window.innerHeight
        }), PAGE_MS, "the second tab's whole board in view")
        const first = await readState()
        assert.deepEqual((await readSecond()).moves, first.moves, "the second tab shows the game")
        assert.equal((await readSecond()).engineAlive, false)
        assert.equal(await games(), 1, "one engine for the game")
        // A move in the first tab is followed in the second (the tab a person
        // uses is the one in front: a hidden one draws no frames).
        await page.bringToFront()
        const played = await playOneMove()
        await waitFor(async () => (await readSecond()).moves.length === played.moves.length, PAGE_MS, "the second tab following")
        // The second takes the game over: the first lets its engine go and says so.
        await second.bringToFront()
        // Its clocks run between the moves: the side to move's counts down with none made.
        const seconds = (text) => text.split(":").reduce((sum, part) => sum * 60 + Number(part), 0)
        const running = () => second.$eval("#clock-bottom.running .time, #clock-top.running .time", (e) => e.textContent)
        const shown = seconds(await running())
        await waitFor(async () => seconds(await running()) < shown, PAGE_MS, "the second tab's running clock to count down")
        assert.equal((await readSecond()).moves.length, played.moves.length, "no move made meanwhile")
        await second.click("#take-over")
        await waitFor(async () => (await readSecond()).engineAlive && !(await readSecond()).elsewhere, PAGE_MS, "the second tab playing")
        await until((s) => s.elsewhere && !s.engineAlive, PAGE_MS, "the first tab letting go")
        assert.equal(await page.$eval("#elsewhere", (e) => e.hidden), false)
        await waitFor(async () => (await games()) === 1, PAGE_MS, "one engine for the game")
        assert.deepEqual((await readSecond()).moves, played.moves)
        // A reload of the first tab keeps it away from the game the second plays.
        await page.bringToFront()
        await page.reload()
        await until((s) => s.elsewhere, PAGE_MS, "the reloaded first tab still showing the game elsewhere")
        assert.deepEqual(secondErrors, [])
    } finally {
        await second.close()
    }
    // The second tab gone, the first takes the game back and plays on.
    await click("#take-over")
    await until((s) => !s.elsewhere && s.engineAlive && s.mode === "play", PAGE_MS, "the first tab playing again")
    await waitFor(async () => (await games()) === 1, PAGE_MS, "one engine for the game")
    await playOneMove()
    await click("#resign")
    await answer(true)
    await until((s) => s.mode === "over", PAGE_MS, "the game resigned")
    await setChecked("#human-time", false)
})


test("Chess960: a game from a start number, resumed after a reload; castling onto the rook and by two squares, PGN out and in, analysis and review", async () => {
    // A random start is one of the 960, its number shown.
    await setValue("#variant", "chess960")
    await waitFor(() => page.$eval("#start-choice", (e) => !e.hidden), PAGE_MS, "the start number's box")
    await setValue("#start-number", "")
    await setValue("#colour", "w")
    await setValue("#level", "1000")
    await setValue("#time-control", "60+0")
    await newGame()
    let state = await until((s) => s.mode === "play" && s.moves.length === 0, PAGE_MS, "a random Chess960 game")
    const random = Number((await text("#opening")).match(/^Chess960, start position (\d+)$/)[1])
    assert.equal(state.startFen, rules.startFen(random))
    await click("#resign")
    await answer(true)
    await until((s) => s.mode === "over", PAGE_MS, "the game resigned")

    // Start 231: NRBQKNRB, the king on e1 between rooks on b1 and g1.
    await setValue("#start-number", "231")
    await newGame()
    state = await until((s) => s.mode === "play" && s.moves.length === 0 && !s.thinking, PAGE_MS, "game 231")
    assert.equal(state.startFen, "nrbqknrb/pppppppp/8/8/8/8/PPPPPPPP/NRBQKNRB w GBgb - 0 1")
    assert.equal(await text("#opening"), "Chess960, start position 231")
    await assertBoardShows(state.startFen)
    // Every move of the game legal by the page's rules, the engine's own included.
    const assertLegal960 = (s) => {
        const chess = new rules.Chess(s.startFen)
        for (const uci of s.moves) chess.move({from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4]})
        assert.equal(chess.fen(), s.fen)
    }
    for (const [from, to] of [["f1", "g3"], ["d2", "d4"]]) {
        const before = state.moves.length
        await drag(from, to)
        state = await until((s) => s.mode !== "play" || (s.moves.length === before + 2 && !s.thinking), ENGINE_MS, `${from}${to} and the reply`)
        assert.equal(state.moves[before], from + to)
    }
    assertLegal960(state)
    await page.reload()
    const resumed = await until((s) => s.engineAlive && s.mode === "play", 10000, "the game resumed")
    assert.deepEqual([resumed.startFen, resumed.moves, resumed.fen], [state.startFen, state.moves, state.fen])
    assert.equal(await text("#opening"), "Chess960, start position 231")
    await assertBoardShows(resumed.fen)
    // Another tab shows the game as it is, held here.
    const second = await chromium.browser.newPage()
    try {
        await second.goto(server.url + "/")
        const shown = await waitFor(async () => {
            const s = await second.evaluate(() => window.skarvolinState())
            return s.elsewhere ? s : null
        }, PAGE_MS, "the second tab to see the Chess960 game held")
        assert.deepEqual([shown.startFen, shown.moves], [resumed.startFen, resumed.moves])
        assert.equal(await second.$eval("#opening", (e) => e.textContent), "Chess960, start position 231")
    } finally {
        await second.close()
    }
    await page.bringToFront()
    const move = new rules.Chess(resumed.fen).moves({verbose: true}).find((m) => m.piece === "p")
    await drag(move.from, move.to)
    state = await until((s) => s.moves.length === resumed.moves.length + 2 && !s.thinking, ENGINE_MS, "a move after the reload")
    assertLegal960(state)
    await click("#resign")
    await answer(true)
    await until((s) => s.mode === "over", PAGE_MS, "the game resigned")

    // Castling on the board, both sides free to castle both ways.
    const tags = '[Variant "Chess960"]\n[SetUp "1"]\n[FEN "nrbqknrb/pppppppp/8/8/8/8/PPPPPPPP/NRBQKNRB w GBgb - 0 1"]\n\n'
    await setValue("#pgn", `${tags}1. Ng3 Ng6 2. d4 d5 3. Bf4 Bf5 4. Qd2 Qd7 *`)
    await replaceGame("#import")
    state = await until((s) => s.mode === "idle" && s.moves.length === 8, PAGE_MS, "the import")
    assert.equal(await text("#opening"), "Chess960, start position 231")
    await drag("e1", "b1") // the king onto its b1 rook: O-O-O
    state = await until((s) => s.moves.length === 9, PAGE_MS, "white's long castling")
    await drag("e8", "g8") // onto the g8 rook: O-O
    state = await until((s) => s.moves.length === 10, PAGE_MS, "black's short castling")
    assert.deepEqual(state.moves.slice(8), ["e1b1", "e8g8"])
    assert.equal(state.fen, "nr3rkb/pppqpppp/6n1/3p1b2/3P1B2/6N1/PPPQPPPP/N1KR2RB w - - 6 6")
    await assertBoardShows(state.fen)
    // Back two moves: the king's two squares to c1 is the same castling, and
    // onto the g1 rook the other way starts a variation.
    await click("#previous")
    await click("#previous")
    await until((s) => s.view === 8, PAGE_MS, "the position before castling")
    await drag("e1", "c1")
    state = await until((s) => s.view === 9, PAGE_MS, "the two-square castling")
    assert.deepEqual(state.moves.slice(8), ["e1b1", "e8g8"], "the move already played, no new line")
    await click("#previous")
    await until((s) => s.view === 8, PAGE_MS, "back before castling")
    await drag("e1", "g1")
    state = await until((s) => s.view === 9 && s.moves.length === 9, PAGE_MS, "the short castling's variation")
    assert.equal(state.moves[8], "e1g1")
    // Black castles long in it from the move box.
    await page.$eval("#move-input", (e) => e.focus())
    await page.keyboard.type("O-O-O")
    await page.keyboard.press("Enter")
    state = await until((s) => s.view === 10, PAGE_MS, "O-O-O typed")
    assert.equal(state.moves[9], "e8b8")
    assert.equal(state.fen, "n1kr2rb/pppqpppp/6n1/3p1b2/3P1B2/6N1/PPPQPPPP/NR3RKB w - - 6 6")

    // The PGN: the Chess960 tags, castling in SAN; read back, the same game.
    const listed = await page.$$eval("#moves .move", (l) => l.map((e) => e.textContent).join(" "))
    const pgn = await exportPgn()
    assert.match(pgn, /\[Variant "Chess960"\]\n\[SetUp "1"\]\n\[FEN "nrbqknrb\/pppppppp\/8\/8\/8\/8\/PPPPPPPP\/NRBQKNRB w GBgb - 0 1"\]/)
    assert.match(pgn, /5\. O-O-O \(5\. O-O O-O-O\) 5\.\.\. O-O \*$/)
    await setValue("#pgn", pgn)
    await replaceGame("#import")
    state = await until((s) => s.mode === "idle" && s.moves.length === 10 && /10 half-moves/.test(s.status), PAGE_MS, "the import of the export")
    assert.deepEqual(state.moves.slice(8), ["e1b1", "e8g8"])
    assert.equal(state.startFen, rules.startFen(231))
    assert.equal(await page.$$eval("#moves .move", (l) => l.map((e) => e.textContent).join(" ")), listed, "the variation read back")

    // Analysis and review with the engine's Chess960 rules: legal lines.
    await click("#analyse")
    state = await until((s) => s.mode === "analyse" && s.infoCount >= 3 && s.lines >= 1, 15000, "lines in the Chess960 position")
    const line = await waitFor(async () => (await firstLine()).trim(), PAGE_MS, "a line")
    const chess = new rules.Chess(state.fen)
    for (const san of line.split(" ").filter((w) => !/^\d+\./.test(w)).slice(0, 6))
        assert.doesNotThrow(() => chess.move(san), `${san} of ${line} in ${state.fen}`)
    await click("#stop")
    await until((s) => s.mode === "idle" && !s.thinking, PAGE_MS, "the stop")
    await setValue("#review-time", "0.2")
    await click("#review-game")
    state = await until((s) => !s.reviewing && s.reviewPasses === 0 && /Game reviewed/.test(s.status), 60000, "the review")
    assert.ok(state.scores.every((x) => typeof x === "number"), JSON.stringify(state.scores))
    assert.equal(await page.$eval("#message", (e) => e.hidden), true, await text("#message"))
    // Set up FEN takes X-FEN's KQkq for the rooks on b and g.
    await setValue("#fen", "nrbqknrb/pppppppp/8/8/8/8/PPPPPPPP/NRBQKNRB w KQkq - 0 1")
    await replaceGame("#setup")
    await until((s) => s.startFen === rules.startFen(231) && s.moves.length === 0, PAGE_MS, "the X-FEN set up")
    assert.equal(await text("#opening"), "Chess960, start position 231")
    await setValue("#review-time", "1")
    await setValue("#variant", "standard")
})

test("the page raised no script error, no warning, and had no request refused", () => {
    assert.deepEqual(pageErrors, [])
    assert.deepEqual(pageWarnings, [])
})
