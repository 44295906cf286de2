// What survives a reload, in localStorage: the settings, and the game with its
// variations and clocks. A store that is full or forbidden loses only that.
const SETTINGS = "skarvolin.settings"
export const GAME_KEY = "skarvolin.game"

function read(key) {
    try {
        return JSON.parse(localStorage.getItem(key))
    } catch (e) {
        return null
    }
}

function write(key, value) {
    try {
        if (value === null) localStorage.removeItem(key)
        else localStorage.setItem(key, JSON.stringify(value))
    } catch (e) {
        // a private window or a full store: the page works on without it
    }
}

export const loadSettings = () => read(SETTINGS) || {}
export const saveSettings = (settings) => write(SETTINGS, settings)
export const loadGame = () => read(GAME_KEY)
export const saveGame = (game) => write(GAME_KEY, game)
