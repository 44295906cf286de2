// What the web tests share: a skarvolin-web of their own on a free loopback port,
// the engine processes it runs, and a headless chromium.
import {spawn, execFileSync} from "node:child_process"
import fs from "node:fs"
import os from "node:os"
import path from "node:path"

export const SERVER = process.env.SKARVOLIN_WEB || path.resolve("build/skarvolin-web")
export const ENGINE = process.env.SKARVOLIN_ENGINE || path.resolve("build/skarvolin")
// Set when SERVER is skarvolin-web.exe run by wine: its engines are no children
// of the process the tests started, and no shell script can be its engine.
export const WINE = process.env.SKARVOLIN_WEB_WINE === "1"
export const ARTEFACTS = process.env.SKARVOLIN_WEB_ARTEFACTS || path.resolve("build/web-artefacts")

// Starts the server with --port 0 and reads the address it prints.
export async function startServer({engine = ENGINE, env = {}} = {}) {
    const child = spawn(SERVER, ["--port", "0", "--engine", engine],
        {stdio: ["ignore", "pipe", "pipe"], env: {...process.env, ...env}})
    let output = ""
    let errors = ""
    child.stderr.on("data", (d) => {
        errors += d
        process.stderr.write(`[skarvolin-web] ${d}`)
    })
    const url = await new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`no address printed: ${output}`)), 10000)
        child.stdout.on("data", (d) => {
            output += d
            const found = output.match(/open (http:\/\/127\.0\.0\.1:\d+)\//)
            if (found) {
                clearTimeout(timer)
                resolve(found[1])
            }
        })
        child.on("exit", (code) => reject(new Error(`skarvolin-web exited with ${code}: ${output}`)))
    })
    const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({code, signal})))
    return {
        url,
        pid: child.pid,
        exited,
        alive: () => child.exitCode === null && child.signalCode === null,
        // Ends the server as Ctrl-C does; answers its exit and what it wrote on
        // standard error (where a sanitizer reports).
        async stop() {
            if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM")
            return {...(await exited), errors}
        }
    }
}

// The processes whose parent is pid (every thread's children, from /proc). The
// server's request threads come and go, and the children of a thread that ends
// pass to another: the walk starts again whenever a thread ended during it.
export function childrenOf(pid) {
    for (;;) {
        const children = []
        let ended = false
        for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
            try {
                const text = fs.readFileSync(`/proc/${pid}/task/${task}/children`, "utf8").trim()
                if (text) children.push(...text.split(/\s+/).map(Number))
            } catch (e) {
                if (e.code !== "ENOENT" && e.code !== "ESRCH") throw e
                ended = true
            }
        }
        if (!ended) return children
    }
}

export async function waitFor(condition, ms, what) {
    const end = Date.now() + ms
    for (;;) {
        const value = await condition()
        if (value) return value
        if (Date.now() > end) throw new Error(`timed out after ${ms} ms waiting for ${what}`)
        await new Promise((r) => setTimeout(r, 50))
    }
}

export function chromiumPath() {
    if (process.env.CHROMIUM) return process.env.CHROMIUM
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
        try {
            return execFileSync("sh", ["-c", `command -v ${name}`], {encoding: "utf8"}).trim()
        } catch (e) {
            // not this one
        }
    }
    throw new Error("no chromium on PATH (set CHROMIUM)")
}

// Headless chromium with a profile of its own; --no-sandbox only as root, where
// chromium refuses to start without it.
export async function launchBrowser() {
    const {default: puppeteer} = await import("puppeteer-core")
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "skarvolin-chromium-"))
    const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        `--user-data-dir=${profile}`, "--window-size=1200,900"]
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox")
    const browser = await puppeteer.launch({executablePath: chromiumPath(), args, headless: true,
        defaultViewport: {width: 1200, height: 900}})
    return {
        browser,
        async close() {
            await browser.close()
            fs.rmSync(profile, {recursive: true, force: true})
        }
    }
}
