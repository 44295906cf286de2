// skarvolin-web against hostile or careless clients: each request gets its clear
// answer, and the server and its engines keep running.
import {test, before, after} from "node:test"
import assert from "node:assert/strict"
import http from "node:http"
import net from "node:net"
import fs from "node:fs"
import path from "node:path"
import {fileURLToPath} from "node:url"
import {spawn} from "node:child_process"
import {startServer, childrenOf, waitFor, SERVER, ENGINE, WINE} from "./outils.mjs"

// Under wine the engines are Windows processes that wine starts outside the
// server's process tree: the tests that find, inspect or kill them by their Linux
// process ids are left out there, and the engine count is checked by the server's
// own status.
const LINUX_PIDS = WINE && "under wine the engines are not children of the server's Linux process"

const FAKE_ENGINE = path.join(path.dirname(fileURLToPath(import.meta.url)), "fake-engine.sh")

let server

before(async () => {
    server = await startServer()
})
after(async () => {
    if (!server) return
    // The server ran the whole file without a fault, and ends cleanly.
    const {code, signal, errors} = await server.stop()
    assert.equal(signal, null)
    assert.equal(code, 0)
    assert.doesNotMatch(errors, /Sanitizer|runtime error/)
})

// One raw request on its own connection: no client library tidies the path.
function raw(text) {
    const {port} = new URL(server.url)
    return new Promise((resolve, reject) => {
        const socket = net.connect(port, "127.0.0.1")
        let answer = ""
        socket.setTimeout(10000, () => socket.destroy(new Error("no answer")))
        socket.on("data", (d) => (answer += d))
        socket.on("close", () => resolve(answer))
        socket.on("error", (e) => (e.code === "ECONNRESET" || e.code === "EPIPE" ? resolve(answer) : reject(e)))
        // No half-close: the server answers what it has read, then closes.
        socket.write(text)
    })
}

function statusOf(answer) {
    const m = answer.match(/^HTTP\/1\.1 (\d+)/)
    return m ? Number(m[1]) : 0
}

async function post(path, body, headers = {}, base = server.url) {
    const response = await fetch(base + path, {
        method: "POST",
        headers: {"Content-Type": "application/json", ...headers},
        body: typeof body === "string" ? body : JSON.stringify(body)
    })
    const text = await response.text()
    let json = null
    try {
        json = JSON.parse(text)
    } catch (e) {
        json = null
    }
    return {status: response.status, json, text}
}

// The event stream of a game, read as it comes.
function openEvents(id, base = server.url) {
    const events = []
    let request
    const opened = new Promise((resolve, reject) => {
        request = http.get(`${base}/api/games/${id}/events`, (response) => {
            let buffer = ""
            response.setEncoding("utf8")
            response.on("data", (chunk) => {
                buffer += chunk
                let end
                while ((end = buffer.indexOf("\n\n")) >= 0) {
                    const block = buffer.slice(0, end)
                    buffer = buffer.slice(end + 2)
                    for (const line of block.split("\n"))
                        if (line.startsWith("data: ")) events.push(JSON.parse(line.slice(6)))
                }
            })
            response.on("error", () => {})
            resolve(response.statusCode)
        })
        request.on("error", (e) => (e.code === "ECONNRESET" ? null : reject(e)))
    })
    return {
        events,
        opened,
        until: (predicate, ms, what) => waitFor(() => events.find(predicate), ms, what),
        close: () => request.destroy()
    }
}

async function newGame() {
    const answer = await post("/api/games", {})
    assert.equal(answer.status, 200, answer.text)
    return answer.json.game
}

async function gamesOpen() {
    return (await (await fetch(server.url + "/api/status")).json()).games
}

// A full round with the engine: the proof that nothing has stopped.
async function searchWorks() {
    const id = await newGame()
    const stream = openEvents(id)
    assert.equal(await stream.opened, 200)
    const answer = await post(`/api/games/${id}/search`, {id: 7, moves: ["e2e4"], mode: "play",
        clock: {wtime: 2000, btime: 2000, winc: 0, binc: 0}})
    assert.equal(answer.status, 200, answer.text)
    const best = await stream.until((e) => e.type === "bestmove" && e.search === 7, 15000, "bestmove")
    assert.match(best.move, /^[a-h][1-8][a-h][1-8]$/)
    assert.ok(stream.events.some((e) => e.type === "info" && e.search === 7 && e.pv), "an info line with pv")
    stream.close()
    await waitFor(async () => (await gamesOpen()) === 0, 10000, "the game to end with its stream")
}

test("no path outside the page's own files is served", async () => {
    for (const path of ["/../../../../etc/passwd", "/%2e%2e/%2e%2e/%2e%2e/etc/passwd", "/vendor/../../CMakeCache.txt",
        "//etc/passwd", "/skarvolin-web", "/../skarvolin", "/vendor/..%2f..%2fCMakeCache.txt",
        "/index.html%00.png", "/.", "/vendor/chess.js/"]) {
        const answer = await raw(`GET ${path} HTTP/1.1\r\nHost: ${new URL(server.url).host}\r\nConnection: close\r\n\r\n`)
        assert.ok([400, 404].includes(statusOf(answer)), `${path}: ${answer.slice(0, 80)}`)
        assert.doesNotMatch(answer, /root:|CMAKE_|ELF/, path)
    }
    const page = await fetch(server.url + "/")
    assert.equal(page.status, 200)
    assert.match(await page.text(), /<title>Skarvolin<\/title>/)
    const vendor = await fetch(server.url + "/vendor/chess.js/chess.js")
    assert.equal(vendor.status, 200)
    assert.match(vendor.headers.get("content-type"), /javascript/)
})

test("the levels offered are the engine's: each one a level the engine takes, Full strength last", async () => {
    const module = await fetch(server.url + "/levels.js")
    assert.match(module.headers.get("content-type"), /javascript/)
    const levels = JSON.parse((await module.text()).replace(/^export const LEVELS = /, ""))
    assert.deepEqual(levels.at(-1).elo, 0)
    assert.equal(levels.at(-1).name, "Full strength")
    const id = await newGame()
    for (const level of levels) {
        const answer = await post(`/api/games/${id}/search`, {mode: "analyse", elo: level.elo})
        assert.equal(answer.status, 200, `${level.name}: ${answer.text}`)
    }
    assert.ok(levels.some((l) => l.measured), "some measured levels")
    await post(`/api/games/${id}/close`, {})
})

test("oversized requests are refused", async () => {
    const big = await post("/api/games", JSON.stringify({pad: "x".repeat(200 * 1024)}))
    assert.equal(big.status, 413)
    assert.match(big.json.error, /too large/i)
    const host = new URL(server.url).host
    const header = await raw(`GET / HTTP/1.1\r\nHost: ${host}\r\nX-Pad: ${"y".repeat(20000)}\r\n\r\n`)
    assert.ok(statusOf(header) === 0 || statusOf(header) >= 400, header.slice(0, 80))
    const uri = await raw(`GET /${"z".repeat(20000)} HTTP/1.1\r\nHost: ${host}\r\n\r\n`)
    assert.ok(statusOf(uri) === 0 || statusOf(uri) >= 400, uri.slice(0, 80))
    // Chunked bodies are held to the same cap, and refused as soon as they pass
    // it: 128 KiB, 1 MB and 10 MB, the last never sent whole (the server answers
    // and closes while it comes).
    const chunks = (n) => `4000\r\n${"w".repeat(0x4000)}\r\n`.repeat(n)
    const chunkedHead = `POST /api/games HTTP/1.1\r\nHost: ${host}\r\nContent-Type: application/json\r\n` +
        `Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n`
    for (const n of [8, 64]) {
        const chunked = await raw(chunkedHead + chunks(n) + "0\r\n\r\n")
        assert.equal(statusOf(chunked), 413, `${n} chunks: ${chunked.slice(0, 80)}`)
        assert.match(chunked, /too large/i)
    }
    const flood = await new Promise((resolve) => {
        const socket = net.connect(new URL(server.url).port, "127.0.0.1")
        let answer = ""
        let sent = 0
        const done = () => (socket.destroy(), resolve({answer, sent}))
        socket.on("data", (d) => ((answer += d), answer.includes("\r\n\r\n") && done()))
        socket.on("error", done)
        socket.setTimeout(10000, done)
        const chunk = chunks(1)
        // One chunk at a time, reading between them, as a client that listens
        // while it sends does.
        const send = () => {
            if (socket.destroyed || sent >= 10e6) return
            socket.write(chunk, () => ((sent += chunk.length), setImmediate(send)))
        }
        socket.write(chunkedHead, send)
    })
    assert.equal(statusOf(flood.answer), 413, flood.answer.slice(0, 80))
    assert.ok(flood.sent < 10e6, `the server read all ${flood.sent} bytes`)
    // On a connection left open, the rest of a refused body is never taken for
    // further requests: one answer, then the end.
    const kept = await raw(chunkedHead.replace("Connection: close\r\n", "") + chunks(64) + "0\r\n\r\n")
    assert.equal(statusOf(kept), 413, kept.slice(0, 80))
    assert.equal(kept.match(/HTTP\/1\.1 /g).length, 1, kept.slice(0, 400))
    assert.equal(await gamesOpen(), 0)
    // A chunked body within the cap is read as any other.
    const small = await raw(chunkedHead + `2\r\n{}\r\n0\r\n\r\n`)
    assert.equal(statusOf(small), 200, small.slice(0, 200))
    const game = JSON.parse(small.slice(small.indexOf("\r\n\r\n") + 4)).game
    await post(`/api/games/${game}/close`, {})
    assert.equal(await gamesOpen(), 0)
})

test("requests from elsewhere, other methods and other bodies are refused", async () => {
    const host = new URL(server.url).host
    const cases = [
        [`GET / HTTP/1.1\r\nHost: evil.example:80\r\nConnection: close\r\n\r\n`, 403],
        // Every Host counts, whichever comes first.
        [`GET / HTTP/1.1\r\nHost: ${host}\r\nHost: evil.example:80\r\nConnection: close\r\n\r\n`, 403],
        [`GET / HTTP/1.1\r\nHost: evil.example:80\r\nHost: ${host}\r\nConnection: close\r\n\r\n`, 403],
        [`POST /api/games HTTP/1.1\r\nHost: ${host}\r\nOrigin: http://evil.example\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}`, 403],
        [`POST /api/games HTTP/1.1\r\nHost: ${host}\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}`, 415],
        [`DELETE /api/games HTTP/1.1\r\nHost: ${host}\r\nConnection: close\r\n\r\n`, 405],
    ]
    for (const [request, expected] of cases) {
        const answer = await raw(request)
        assert.equal(statusOf(answer), expected, answer.slice(0, 120))
        assert.match(answer, /"error":/)
    }
    assert.equal(await gamesOpen(), 0)
})

test("malformed JSON, illegal moves and bad FENs get a clear message and the engine plays on", async () => {
    const id = await newGame()
    const stream = openEvents(id)
    await stream.opened
    const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
    const play = {mode: "play", clock: {wtime: 1000, btime: 1000, winc: 0, binc: 0}}
    const cases = [
        ["{not json", /Malformed/],
        ["[1, 2]", /Malformed/],
        ["[".repeat(30000) + "]".repeat(30000), /Malformed/],
        ['{"moves": ' + "[".repeat(30000) + "]".repeat(30000) + "}", /Bad moves/],
        ['{"moves": ["e2e4"], "mode": "play", "clock": {"wtime": 1', /Malformed/],
        [{...play, moves: ["e2e5"]}, /Illegal move e2e5/],
        [{...play, moves: ["e2e4", "e2e4"]}, /Illegal move e2e4 \(half-move 2/],
        [{...play, moves: ["e1g1"]}, /Illegal move e1g1/],
        [{...play, fen: "r3k2r/8/8/8/8/8/5q2/R3K2R w KQkq - 0 1", moves: ["e1c1"]}, /Illegal move e1c1/],
        [{...play, moves: ["e2e4\nquit"]}, /Bad moves/],
        [{...play, moves: "e2e4"}, /Bad moves/],
        [{...play, moves: [42]}, /Bad moves/],
        [{...play, moves: Array(2001).fill("g1f3")}, /Bad moves/],
        [{...play, fen: "8/8/8/8/8/8/8/8 w - - 0 1"}, /Bad FEN.*king/],
        [{...play, fen: "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1"}, /Bad FEN.*side/],
        [{...play, fen: "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"}, /Bad FEN/],
        [{...play, fen: "4k2Q/8/8/8/8/8/8/4K3 w - - 0 1"}, /Bad FEN.*not to move is in check/],
        [{...play, fen: start + "\nquit"}, /Bad FEN/],
        [{...play, fen: start + " 7"}, /Bad FEN/],
        [{...play, fen: "x".repeat(300)}, /Bad FEN/],
        [{...play, fen: 12}, /Bad FEN/],
        [{moves: [], mode: "ponder"}, /Bad search/],
        [{moves: [], mode: "play", clock: {wtime: -5, btime: 1000, winc: 0, binc: 0}}, /Bad clock/],
        [{moves: [], mode: "play", clock: {wtime: "1000; quit", btime: 1000, winc: 0, binc: 0}}, /Bad clock/],
        [{moves: [], mode: "analyse", id: -3}, /Bad search/],
        [{...play, elo: 999}, /Bad level/],
        [{...play, elo: 2601}, /Bad level/],
        [{...play, elo: "1500"}, /Bad level/],
        [{...play, elo: 1350, human: "no"}, /Bad human/],
        [{mode: "analyse", lines: 0}, /Bad lines/],
        [{mode: "analyse", lines: 6}, /Bad lines/],
        [{mode: "analyse", lines: 2.5}, /Bad lines/],
    ]
    for (const [body, message] of cases) {
        const answer = await post(`/api/games/${id}/search`, body)
        assert.equal(answer.status, 400, `${JSON.stringify(body).slice(0, 80)}: ${answer.text}`)
        assert.match(answer.json.error, message, JSON.stringify(body).slice(0, 80))
    }
    assert.equal((await post(`/api/games/${"0".repeat(32)}/search`, {mode: "analyse"})).status, 404)
    // The same game's engine still answers, from a position set up by FEN.
    const mate = await post(`/api/games/${id}/search`, {id: 3, fen: "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -",
        mode: "play", clock: {wtime: 5000, btime: 5000, winc: 0, binc: 0}})
    assert.equal(mate.status, 200, mate.text)
    const best = await stream.until((e) => e.type === "bestmove" && e.search === 3, 15000, "bestmove")
    assert.equal(best.move, "d1d8")
    assert.ok(!stream.events.some((e) => e.type === "engine-died"))
    stream.close()
    await waitFor(async () => (await gamesOpen()) === 0, 10000, "the game to end")
})

test("at most four games at once, with a clear message past them", async () => {
    const streams = []
    for (let i = 0; i < 4; i++) {
        const s = openEvents(await newGame())
        await s.opened
        streams.push(s)
    }
    if (!WINE) assert.equal(childrenOf(server.pid).length, 4)
    const fifth = await post("/api/games", {})
    assert.equal(fifth.status, 503)
    assert.match(fifth.json.error, /Too many games open at once: at most 4/)
    streams.pop().close()
    await waitFor(async () => (await gamesOpen()) === 3, 10000, "a game to end")
    const again = openEvents(await newGame())
    await again.opened
    assert.equal(await gamesOpen(), 4)
    for (const s of [...streams, again]) s.close()
    await waitFor(async () => (await gamesOpen()) === 0 && (WINE || childrenOf(server.pid).length === 0), 10000,
        "every game and engine to end")
})

test("an engine is never chosen by the page", {skip: LINUX_PIDS}, async () => {
    // What the page may put in its body changes nothing in the engine started.
    const commands = []
    for (const body of [{}, {engine: "/bin/sh", path: "/bin/sh", args: ["-c", "touch /tmp/pwned"]}]) {
        const answer = await post("/api/games", body)
        assert.equal(answer.status, 200)
        const [child] = childrenOf(server.pid)
        // Nothing of the server's but its pipes: no connection or listening
        // socket stays open in an engine.
        assert.deepEqual(fs.readdirSync(`/proc/${child}/fd`).map(Number).sort(), [0, 1, 2])
        commands.push([fs.readlinkSync(`/proc/${child}/exe`), fs.readFileSync(`/proc/${child}/cmdline`, "utf8")])
        await post(`/api/games/${answer.json.game}/close`, {})
        await waitFor(async () => (await gamesOpen()) === 0 && childrenOf(server.pid).length === 0, 10000, "the game to end")
    }
    assert.deepEqual(commands[1], commands[0])
    assert.doesNotMatch(commands[1][1], /pwned|bin\/sh/)
})

test("a page that disappears mid-search takes its engine with it", async () => {
    const id = await newGame()
    const stream = openEvents(id)
    await stream.opened
    assert.equal((await post(`/api/games/${id}/search`, {id: 1, mode: "analyse", moves: ["d2d4"]})).status, 200)
    await stream.until((e) => e.type === "info" && e.search === 1 && e.pv, 10000, "a live line")
    const [engine] = WINE ? [] : childrenOf(server.pid)
    assert.ok(WINE || engine)
    stream.close()
    await waitFor(async () => (await gamesOpen()) === 0, 10000, "the game to end")
    if (!WINE) await waitFor(() => !fs.existsSync(`/proc/${engine}`), 5000, "the engine process to end")
    // A game that never opens its stream is ended too, after a grace period.
    const orphan = await newGame()
    assert.equal(await gamesOpen(), 1)
    await waitFor(async () => (await gamesOpen()) === 0, 15000, "the orphan game to end")
    assert.equal((await post(`/api/games/${orphan}/search`, {mode: "analyse"})).status, 404)
    await searchWorks()
})

test("an engine that dies is reported, and the next game gets a new one", {skip: LINUX_PIDS}, async () => {
    const id = await newGame()
    const stream = openEvents(id)
    await stream.opened
    assert.equal((await post(`/api/games/${id}/search`, {id: 2, mode: "analyse"})).status, 200)
    await stream.until((e) => e.type === "info" && e.search === 2, 10000, "a live line")
    for (const child of childrenOf(server.pid)) process.kill(child, "SIGKILL")
    const died = await stream.until((e) => e.type === "engine-died", 5000, "engine-died")
    assert.match(died.text, /stopped/)
    const after = await post(`/api/games/${id}/search`, {mode: "analyse"})
    assert.equal(after.status, 410)
    assert.match(after.json.error, /new game/)
    stream.close()
    await waitFor(async () => (await gamesOpen()) === 0, 10000, "the game to end")
    await searchWorks()
})

test("an engine killed while its page stays open is reaped and frees its place", {skip: LINUX_PIDS}, async () => {
    const streams = []
    for (let i = 0; i < 4; i++) {
        const s = openEvents(await newGame())
        await s.opened
        streams.push(s)
    }
    const [victim] = childrenOf(server.pid)
    process.kill(victim, "SIGKILL")
    await waitFor(() => streams.some((s) => s.events.some((e) => e.type === "engine-died")), 5000, "engine-died")
    // No zombie: the dead engine is collected at once, not when its page goes.
    await waitFor(() => !fs.existsSync(`/proc/${victim}`), 5000, "the dead engine to be reaped")
    assert.equal(childrenOf(server.pid).length, 3)
    const fifth = openEvents(await newGame())
    await fifth.opened
    assert.equal(childrenOf(server.pid).length, 4)
    for (const s of [...streams, fifth]) s.close()
    await waitFor(async () => (await gamesOpen()) === 0 && childrenOf(server.pid).length === 0, 10000,
        "every game and engine to end")
})

// skarvolin-web run with these arguments until it exits, or until it prints its
// address and is then asked at once to end (as Ctrl-C does), which it must.
function runServer(args) {
    return new Promise((resolve, reject) => {
        const child = spawn(SERVER, [...args, "--engine", ENGINE], {stdio: ["ignore", "pipe", "pipe"]})
        let out = ""
        let err = ""
        const timer = setTimeout(() => {
            child.kill("SIGKILL")
            reject(new Error(`skarvolin-web ${args.join(" ")} did not exit: ${out} ${err}`))
        }, 10000)
        child.stdout.on("data", (d) => {
            out += d
            if (/open http:/.test(out)) child.kill("SIGTERM")
        })
        child.stderr.on("data", (d) => (err += d))
        child.on("exit", (code) => {
            clearTimeout(timer)
            resolve({started: /open http:/.test(out), code, out, err})
        })
    })
}

test("a port in use and a remote address are refused with their reason", async () => {
    const {port} = new URL(server.url)
    const second = await runServer(["--port", port])
    assert.equal(second.started, false, second.out)
    assert.notEqual(second.code, 0)
    assert.match(second.err, new RegExp(`port ${port}\\b.*in use`))
    assert.ok(server.alive())
    await searchWorks()

    for (const host of ["0.0.0.0", "192.168.1.10", "::"]) {
        const open = await runServer(["--port", "0", "--host", host])
        assert.equal(open.started, false, `${host}: ${open.out}`)
        assert.notEqual(open.code, 0)
        assert.match(open.err, /--allow-remote/)
    }
    for (const host of ["127.0.0.1", "127.0.0.2", "localhost", ...Array(8).fill("127.0.0.1")]) {
        const loopback = await runServer(["--port", "0", "--host", host])
        assert.equal(loopback.started, true, `${host}: ${loopback.err}`)
        assert.equal(loopback.code, 0, "an end asked for right after start-up")
        assert.doesNotMatch(loopback.err, /warning/i)
    }
    const allowed = await runServer(["--port", "0", "--host", "0.0.0.0", "--allow-remote"])
    assert.equal(allowed.started, true, allowed.err)
    assert.equal(allowed.code, 0)
    assert.match(allowed.err, /warning: .*0\.0\.0\.0.*no password/i)
})

test("an engine's unusual lines are read, its faults are bounded",
    {skip: WINE && "the stand-in engine is a shell script, which a Windows program cannot start"}, async () => {
    const fake = await startServer({engine: FAKE_ENGINE})
    try {
        const answer = await post("/api/games", {}, {}, fake.url)
        assert.equal(answer.status, 200, answer.text)
        assert.equal(answer.json.engine, "Fake engine")
        const stream = openEvents(answer.json.game, fake.url)
        await stream.opened
        assert.equal((await post(`/api/games/${answer.json.game}/search`, {id: 5, mode: "analyse"}, {}, fake.url)).status, 200)
        const best = await stream.until((e) => e.type === "bestmove", 5000, "bestmove")
        assert.deepEqual(best, {type: "bestmove", search: 5, move: "e2e4", ponder: "e7e5"})
        const infos = stream.events.filter((e) => e.type === "info")
        assert.deepEqual(infos, [
            {type: "info", search: 5, depth: 2, seldepth: 3, multipv: 1, score: {cp: 17, bound: "lowerbound"},
                nodes: 40, nps: 40000, hashfull: 1, time: 1, pv: ["e2e4", "e7e5"], wdl: [1, 2, 3]},
            {type: "info", search: 5, score: {mate: -2, bound: "upperbound"}, pv: ["d2d4"]},
        ])
        assert.ok(stream.events.some((e) => e.type === "message" && e.text === "searching now"))

        // The level, the Human-like time switch, the lines and the rules reach
        // the engine as options, once, and only when they change; a game is
        // played on one line whatever is asked.
        const clock = {wtime: 1000, btime: 1000, winc: 0, binc: 0}
        const searches = [
            {mode: "analyse", lines: 3},
            {mode: "analyse", lines: 3},
            {mode: "play", elo: 1350, lines: 4, clock},
            {mode: "analyse", elo: 0, lines: 2},
            // A Chess960 game's: its rules set on the engine, and off again after it.
            {mode: "analyse", lines: 2, chess960: true, fen: "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", moves: ["g2g3"]},
            {mode: "analyse", lines: 2, chess960: true, fen: "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1"},
            {mode: "analyse", lines: 2},
            {mode: "play", elo: 1350, human: false, clock},
            {mode: "play", elo: 1350, human: false, clock},
            {mode: "play", elo: 1350, human: true, clock},
        ]
        for (const [i, body] of searches.entries()) {
            const id = 10 + i
            assert.equal((await post(`/api/games/${answer.json.game}/search`, {...body, id}, {}, fake.url)).status, 200)
            await stream.until((e) => e.type === "bestmove" && e.search === id, 5000, "bestmove")
        }
        const options = stream.events.filter((e) => e.type === "message" && e.text.startsWith("setoption"))
        assert.deepEqual(options.map((e) => e.text), [
            "setoption name MultiPV value 3",
            "setoption name UCI_LimitStrength value true",
            "setoption name UCI_Elo value 1350",
            "setoption name MultiPV value 1",
            "setoption name UCI_LimitStrength value false",
            "setoption name MultiPV value 2",
            "setoption name UCI_Chess960 value true",
            "setoption name UCI_Chess960 value false",
            "setoption name UCI_LimitStrength value true",
            "setoption name UCI_Elo value 1350",
            "setoption name Human-like Time value false",
            "setoption name MultiPV value 1",
            "setoption name Human-like Time value true",
        ])
        stream.close()
    } finally {
        assert.equal((await fake.stop()).code, 0)
    }

    // An engine that ends at once: a clear refusal, quickly.
    const gone = await startServer({engine: FAKE_ENGINE, env: {FAKE_ENGINE: "exit"}})
    try {
        const answer = await post("/api/games", {}, {}, gone.url)
        assert.equal(answer.status, 502)
        assert.match(answer.json.error, /did not answer uci/)
    } finally {
        assert.equal((await gone.stop()).code, 0)
    }

    // An engine that never stops: ended after a bounded wait, and said so.
    const deaf = await startServer({engine: FAKE_ENGINE, env: {FAKE_ENGINE: "deaf"}})
    try {
        const answer = await post("/api/games", {}, {}, deaf.url)
        const id = answer.json.game
        const stream = openEvents(id, deaf.url)
        await stream.opened
        assert.equal((await post(`/api/games/${id}/search`, {mode: "analyse"}, {}, deaf.url)).status, 200)
        const started = Date.now()
        const again = await post(`/api/games/${id}/search`, {mode: "analyse"}, {}, deaf.url)
        assert.equal(again.status, 410)
        assert.ok(Date.now() - started < 6000)
        await stream.until((e) => e.type === "engine-died", 3000, "engine-died")
        assert.equal(childrenOf(deaf.pid).length, 0)
        stream.close()
    } finally {
        assert.equal((await deaf.stop()).code, 0)
    }
})

test("the server ends its engines when it ends", {skip: LINUX_PIDS}, async () => {
    const own = await startServer()
    const answer = await fetch(own.url + "/api/games", {method: "POST", headers: {"Content-Type": "application/json"}, body: "{}"})
    assert.equal(answer.status, 200)
    const engines = childrenOf(own.pid)
    assert.equal(engines.length, 1)
    const {code} = await own.stop()
    assert.equal(code, 0)
    for (const pid of engines) assert.ok(!fs.existsSync(`/proc/${pid}`) || fs.readFileSync(`/proc/${pid}/stat`, "utf8").includes(") Z "))
    assert.ok(server.alive())
})

// ---- Many clients at once ---------------------------------------------------
// A few hundred sockets at most on each side (the server's are counted in its
// status), well within the usual soft limit of 1024 descriptors; a lower limit
// is said, not met as strange failures.
function checkDescriptors() {
    for (const pid of ["self", server.pid]) {
        const m = fs.readFileSync(`/proc/${pid}/limits`, "utf8").match(/Max open files\s+(\d+|unlimited)/)
        assert.ok(m && (m[1] === "unlimited" || Number(m[1]) >= 700),
            `at most ${m && m[1]} open files for ${pid}: these tests need 700 (ulimit -n)`)
    }
}

// A connection that sends text (the start of a request, or nothing) and then
// waits. closedAfter: the milliseconds from its connection to the server's close.
function idleConnection(text = "") {
    const {port} = new URL(server.url)
    return new Promise((resolve, reject) => {
        const socket = net.connect(port, "127.0.0.1")
        const start = Date.now()
        socket.closedAfter = new Promise((done) => socket.on("close", () => done(Date.now() - start)))
        socket.once("error", reject)
        socket.on("connect", () => {
            socket.removeListener("error", reject)
            socket.on("error", () => {})
            if (text) socket.write(text)
            resolve(socket)
        })
    })
}

async function openIdle(count, text) {
    checkDescriptors()
    const sockets = []
    for (let i = 0; i < count; i++) sockets.push(await idleConnection(text))
    return sockets
}

// Within ms, or null.
function within(promise, ms) {
    let timer
    return Promise.race([promise, new Promise((r) => (timer = setTimeout(() => r(null), ms)))])
        .finally(() => clearTimeout(timer))
}

// One request on a connection of its own: its status and how long it took.
function timedGet(path = "/api/status") {
    const {port} = new URL(server.url)
    const start = performance.now()
    return new Promise((resolve) => {
        const request = http.get({host: "127.0.0.1", port, path, agent: false, timeout: 15000}, (response) => {
            response.resume()
            response.on("end", () => resolve({status: response.statusCode, ms: performance.now() - start}))
        })
        request.on("timeout", () => request.destroy(new Error("no answer in 15 s")))
        request.on("error", (e) => resolve({status: 0, ms: performance.now() - start, error: e.message}))
    })
}

async function status() {
    return (await fetch(server.url + "/api/status")).json()
}

// The server's resident memory in KiB, from /proc. Under wine the process the
// tests started is a shell in front of it, and its one child is the server (wine
// and all).
function residentKiB() {
    const [pid] = WINE ? childrenOf(server.pid) : [server.pid]
    const m = fs.readFileSync(`/proc/${pid}/status`, "utf8").match(/VmRSS:\s+(\d+) kB/)
    assert.ok(m, `no VmRSS for process ${pid}`)
    return Number(m[1])
}
const memory = []
function noteMemory(t, when) {
    const kib = residentKiB()
    memory.push(kib)
    t.diagnostic(`${when}: server resident memory ${(kib / 1024).toFixed(1)} MiB`)
}

test("200 clients that send half a request delay no one, and are closed at their timeout", async (t) => {
    await waitFor(async () => (await status()).connections === 1, 15000, "no other connection open")
    noteMemory(t, "before the slow clients")
    const slow = await openIdle(200, `GET /api/status HTTP/1.1\r\nHost: 127.0.0.1`)
    await waitFor(async () => (await status()).connections >= 201, 5000, "the server to hold all 200")
    try {
        for (let i = 0; i < 3; i++) {
            const answer = await timedGet()
            t.diagnostic(`a request beside 200 slow clients: ${answer.ms.toFixed(1)} ms`)
            assert.equal(answer.status, 200, answer.error)
            assert.ok(answer.ms < 500, `answered after ${answer.ms.toFixed(0)} ms`)
        }
        noteMemory(t, "with 200 slow clients")
        // Each is closed when its 10 s for a whole request are over, not later.
        const closed = await within(Promise.all(slow.map((s) => s.closedAfter)), 20000)
        assert.ok(closed, "the slow clients were still open 20 s later")
        assert.ok(Math.min(...closed) >= 9000 && Math.max(...closed) < 13000,
            `closed after ${Math.min(...closed)} to ${Math.max(...closed)} ms`)
        assert.ok(slow.every((s) => s.bytesRead === 0), "a slow client got an answer")
    } finally {
        for (const s of slow) s.destroy()
    }
    noteMemory(t, "after the slow clients")
})

test("2,000 requests from 50 clients are all answered", async (t) => {
    const times = []
    const failures = []
    await Promise.all(Array.from({length: 50}, async () => {
        for (let i = 0; i < 40; i++) {
            const answer = await timedGet()
            if (answer.status === 200) times.push(answer.ms)
            else failures.push(answer.error || answer.status)
        }
    }))
    assert.deepEqual(failures, [])
    assert.equal(times.length, 2000)
    times.sort((a, b) => a - b)
    const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))].toFixed(1)
    t.diagnostic(`2,000 requests, 50 at a time: p50 ${at(0.5)} ms, p99 ${at(0.99)} ms, ` +
        `slowest ${times.at(-1).toFixed(1)} ms`)
    noteMemory(t, "after 2,000 requests")
})

test("four event streams keep their writes every second beside 100 idle connections", async (t) => {
    const {port} = new URL(server.url)
    const games = []
    for (let i = 0; i < 4; i++) games.push(await newGame())
    // Each stream's writes, as the times they arrived.
    const streams = games.map((id) => {
        const writes = []
        const request = http.get({host: "127.0.0.1", port, path: `/api/games/${id}/events`, agent: false},
            (response) => response.on("data", () => writes.push(Date.now())).on("error", () => {}))
        request.on("error", () => {})
        return {writes, close: () => request.destroy()}
    })
    const idle = []
    try {
        await waitFor(() => streams.every((s) => s.writes.length > 0), 5000, "the four streams to open")
        idle.push(...await openIdle(100))
        const start = Date.now()
        await new Promise((r) => setTimeout(r, 4000))
        noteMemory(t, "with four streams and 100 idle connections")
        for (const [i, s] of streams.entries()) {
            const seen = [start, ...s.writes.filter((w) => w > start), Date.now()]
            const gaps = seen.slice(1).map((w, j) => w - seen[j])
            t.diagnostic(`stream ${i + 1}: ${seen.length - 2} writes in 4 s, longest gap ${Math.max(...gaps)} ms`)
            assert.ok(seen.length - 2 >= 3, `stream ${i + 1}: ${seen.length - 2} writes in 4 s`)
            assert.ok(Math.max(...gaps) < 2000, `stream ${i + 1}: a gap of ${Math.max(...gaps)} ms`)
        }
        assert.ok(idle.every((s) => !s.destroyed), "an idle connection was closed early")
    } finally {
        for (const s of [...streams, ...idle]) s.close ? s.close() : s.destroy()
    }
    await waitFor(async () => (await gamesOpen()) === 0, 10000, "the games to end with their streams")
})

test("past the cap on connections the oldest idle one is closed", async (t) => {
    const {connectionLimit: cap} = await waitFor(async () => {
        const now = await status()
        return now.connections === 1 && now
    }, 15000, "no other connection open")
    assert.ok(cap >= 200 && cap <= 1000, `a cap of ${cap}`)
    const pause = (ms) => new Promise((r) => setTimeout(r, ms))
    // The cap less one, opened one after another (so in this order on the
    // server too), then a status request: the cap exactly.
    const idle = await openIdle(cap - 1)
    try {
        assert.equal((await status()).connections, cap)
        await pause(100)  // the status request's connection has gone on the server too
        // The cap of idle connections: all stay.
        idle.push(await idleConnection())
        await pause(200)
        assert.ok(idle.every((s) => !s.destroyed), "a connection was closed within the cap")
        // One more: the oldest goes, the next ones stay.
        idle.push(await idleConnection())
        assert.ok(await within(idle[0].closedAfter, 3000), "the oldest idle connection is still open")
        await pause(200)
        assert.ok(idle.slice(1).every((s) => !s.destroyed), "another connection was closed")
        // A request past the cap is answered, and takes the place of the next oldest.
        const answer = await timedGet()
        assert.equal(answer.status, 200, answer.error)
        t.diagnostic(`a request past the cap of ${cap}: ${answer.ms.toFixed(1)} ms`)
        assert.ok(await within(idle[1].closedAfter, 3000), "the second oldest idle connection is still open")
        assert.ok(idle.slice(2).every((s) => !s.destroyed), "another connection was closed")
        noteMemory(t, `with ${cap} connections`)
    } finally {
        for (const s of idle) s.destroy()
    }
    // Generous: hundreds of connections cost buffers, not threads.
    const growth = Math.max(...memory) - memory[0]
    t.diagnostic(`resident memory grew by at most ${(growth / 1024).toFixed(1)} MiB through these cases`)
    assert.ok(growth < 100 * 1024, `grew by ${growth} KiB`)
})
