// One game, one engine, across the tabs of one browser: the tab that holds the
// game's lock plays it with its engine; another shows the game as the first
// saves it and may take it over, the first then letting go of its engine. The
// lock goes with its page, so a reload of either tab finds it as it was.
const LOCK = "skarvolin.game"
// A page being reloaded lets go of the lock as it goes, a moment before the new
// one asks for it: the new one waits that long before it says another tab has it.
const RELOAD_MS = 3000

// Answers true once this tab holds the game, false when another tab holds it.
// steal: takes it from the other tab. onLost(): another tab has taken it since.
export function claim({steal = false, onLost}) {
    if (!navigator.locks) return Promise.resolve(true) // an old browser: each tab its own, as before
    return new Promise((resolve) => {
        let held = false
        const options = steal ? {steal: true} : {signal: AbortSignal.timeout(RELOAD_MS)}
        navigator.locks.request(LOCK, options, () => {
            held = true
            resolve(true)
            return new Promise(() => {}) // held as long as the page is there
        }).catch(() => {
            if (held) onLost()
            else resolve(false)
        })
    })
}
