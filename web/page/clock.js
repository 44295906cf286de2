// The two clocks, in milliseconds of wall time (Date.now), so that a clock
// saved with the game keeps running while the page is away: the side to move
// has spent the time between the save and the reload.
export function makeClock(base, inc) {
    return {w: base, b: base, inc, running: null, since: 0, flagged: null}
}

export function remaining(clock, side, now = Date.now()) {
    if (!clock) return 0
    return clock.running === side ? clock[side] - (now - clock.since) : clock[side]
}

export function start(clock, side, now = Date.now()) {
    if (clock.running) clock[clock.running] = remaining(clock, clock.running, now)
    clock.running = side
    clock.since = now
}

// The mover's increment is added as the other clock starts.
export function afterMove(clock, mover, now = Date.now()) {
    clock[mover] = remaining(clock, mover, now) + clock.inc
    clock.running = mover === "w" ? "b" : "w"
    clock.since = now
}

export function stop(clock, now = Date.now()) {
    if (!clock || !clock.running) return
    clock[clock.running] = Math.max(0, remaining(clock, clock.running, now))
    clock.running = null
}
