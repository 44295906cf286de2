// Talking to skarvolin-web: JSON requests, and one stream of server-sent events
// from the page's engine. The server runs one engine per page; this keeps one
// running, starting another when it has died.

// A POST answered as {ok, status, body}; a refusal is reported through say.
async function post(path, body, say) {
    let response
    try {
        response = await fetch(path, {
            method: "POST",
            headers: {"Content-Type": "application/json"},
            body: JSON.stringify(body)
        })
    } catch (e) {
        say("No answer from skarvolin-web: is it still running?")
        return {ok: false, status: 0, body: {}}
    }
    let answer = {}
    try {
        answer = await response.json()
    } catch (e) {
        answer = {error: `Unexpected answer from the server (HTTP ${response.status})`}
    }
    if (!response.ok) say(answer.error || `Request refused (HTTP ${response.status})`)
    return {ok: response.ok, status: response.status, body: answer}
}

// handlers: onEvent(event), onStopped(), onName(text), say(text).
export function makeEngine(handlers) {
    const engine = {game: null, alive: false, name: "Skarvolin", events: null}
    let starting = null
    // The commands of one game reach the server in the order they were given
    // (a stop never overtakes the search it stops).
    let last = Promise.resolve()

    function stopped() {
        engine.alive = false
        handlers.onStopped()
    }

    async function request(path, body = {}) {
        const answer = await post(path, body, handlers.say)
        if (answer.status === 410) stopped()
        return answer
    }

    engine.command = (what, body = {}) => {
        const done = last.then(() => request(`/api/games/${engine.game}/${what}`, body))
        last = done.catch(() => {})
        return done
    }

    async function startEngine() {
        if (engine.game) {
            request(`/api/games/${engine.game}/close`)
            if (engine.events) engine.events.close()
            engine.game = null
        }
        handlers.onName("starting the engine…")
        const answer = await request("/api/games")
        if (!answer.ok) {
            handlers.onName("no engine")
            return false
        }
        engine.game = answer.body.game
        engine.name = answer.body.engine || "engine"
        engine.alive = true
        handlers.onName(engine.name)
        const events = new EventSource(`/api/games/${engine.game}/events`)
        events.onmessage = (e) => handlers.onEvent(JSON.parse(e.data))
        // A page being left loses its stream before it hears of leaving: the
        // loss counts only if the page is still there a moment later.
        events.onerror = () => {
            events.close()
            setTimeout(() => {
                if (engine.events !== events) return
                handlers.say("Lost the connection to skarvolin-web. Reload the page once it runs again.")
                stopped()
            }, 1000)
        }
        engine.events = events
        return true
    }

    // A running engine: the one there is, or a new one (one at a time, however
    // often it is asked for meanwhile).
    engine.ensure = () => {
        if (engine.game && engine.alive) return Promise.resolve(true)
        if (!starting) starting = startEngine().finally(() => (starting = null))
        return starting
    }

    // The engine let go while the page stays (another tab has taken the game):
    // no stop to report, and the next ensure starts a new one.
    engine.close = () => {
        engine.closeOnLeave()
        engine.events = null
        engine.game = null
        engine.alive = false
        handlers.onName("the game is played in another tab")
    }

    // The engine goes with the page: the server also sees the stream close.
    engine.closeOnLeave = () => {
        if (!engine.game) return
        // Its stream closing now is no engine stopping: the game is kept as it is.
        if (engine.events) {
            engine.events.onerror = null
            engine.events.close()
        }
        fetch(`/api/games/${engine.game}/close`, {
            method: "POST", keepalive: true, headers: {"Content-Type": "application/json"}, body: "{}"
        })
    }
    return engine
}
