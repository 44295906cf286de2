// Sounds of the game, made as short tones with WebAudio: no sound files. The
// switch is kept with the settings.
const TONES = {
    move: [[520, 0, 0.06]],
    capture: [[330, 0, 0.05], [260, 0.06, 0.07]],
    check: [[880, 0, 0.08], [660, 0.09, 0.08]],
    end: [[523, 0, 0.12], [659, 0.13, 0.12], [784, 0.26, 0.25]],
}

export function makeSound() {
    let context = null
    let muted = false
    function tone(frequency, delay, length) {
        const at = context.currentTime + delay
        const oscillator = context.createOscillator()
        const gain = context.createGain()
        oscillator.frequency.value = frequency
        gain.gain.setValueAtTime(0.15, at)
        gain.gain.exponentialRampToValueAtTime(0.001, at + length)
        oscillator.connect(gain).connect(context.destination)
        oscillator.start(at)
        oscillator.stop(at + length)
    }
    return {
        get muted() {
            return muted
        },
        set muted(value) {
            muted = !!value
        },
        // kind: move | capture | check | end
        play(kind) {
            if (muted || !window.AudioContext) return
            // Made on first use; a browser lets it sound once the person has clicked.
            if (!context) context = new AudioContext()
            if (context.state === "suspended") context.resume().catch(() => {})
            for (const [frequency, delay, length] of TONES[kind]) tone(frequency, delay, length)
        },
    }
}

// The sound of a chess.js move just played; a check outsounds a capture.
export function moveSound(move) {
    if (/[+#]/.test(move.san)) return "check"
    return move.captured ? "capture" : "move"
}
