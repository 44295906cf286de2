// Sounds of the game, synthesised with WebAudio (no sound files): a piece set
// down is a knock of wood, a short burst of band-passed noise over a low thud
// whose pitch falls; a capture is two knocks, a check a knock and a high note,
// the end of a game three soft notes. The switch is kept with the settings.
const SOUNDS = {
    move: [["knock", 0, 1]],
    capture: [["knock", 0, 0.8], ["knock", 0.07, 1.2]],
    check: [["knock", 0, 1], ["note", 0.06, 988, 0.12]],
    end: [["note", 0, 523, 0.16], ["note", 0.15, 659, 0.16], ["note", 0.3, 784, 0.3]],
}

export function makeSound() {
    let context = null
    let noise = null // a tenth of a second of white noise, made once
    let muted = false

    function knock(delay, loudness) {
        const at = context.currentTime + delay
        if (!noise) {
            noise = context.createBuffer(1, Math.round(context.sampleRate / 10), context.sampleRate)
            const data = noise.getChannelData(0)
            for (let i = 0; i < data.length; i++) data[i] = Math.random() * 2 - 1
        }
        const burst = context.createBufferSource()
        burst.buffer = noise
        const band = context.createBiquadFilter()
        band.type = "bandpass"
        band.frequency.value = 1700
        band.Q.value = 1.2
        const click = context.createGain()
        click.gain.setValueAtTime(0.5 * loudness, at)
        click.gain.exponentialRampToValueAtTime(0.001, at + 0.045)
        burst.connect(band).connect(click).connect(context.destination)
        burst.start(at)
        burst.stop(at + 0.06)
        const thud = context.createOscillator()
        thud.frequency.setValueAtTime(190, at)
        thud.frequency.exponentialRampToValueAtTime(80, at + 0.07)
        const body = context.createGain()
        body.gain.setValueAtTime(0.35 * loudness, at)
        body.gain.exponentialRampToValueAtTime(0.001, at + 0.08)
        thud.connect(body).connect(context.destination)
        thud.start(at)
        thud.stop(at + 0.09)
    }

    function note(delay, frequency, length) {
        const at = context.currentTime + delay
        const oscillator = context.createOscillator()
        oscillator.type = "triangle"
        oscillator.frequency.value = frequency
        const gain = context.createGain()
        gain.gain.setValueAtTime(0.0001, at)
        gain.gain.exponentialRampToValueAtTime(0.12, at + 0.01)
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
            for (const [what, delay, ...rest] of SOUNDS[kind]) (what === "knock" ? knock : note)(delay, ...rest)
        },
    }
}

// The sound of a chess.js move just played; a check outsounds a capture.
export function moveSound(move) {
    if (/[+#]/.test(move.san)) return "check"
    return move.captured ? "capture" : "move"
}
