// The settings: read from the page's controls, kept across visits, applied
// (themes, the levels offered, the time control chosen).
import {levelLabel, timeControl} from "./helpers.js"
import {LEVELS} from "./levels.js"
import {loadSettings, saveSettings} from "./storage.js"
import {randomStart} from "./rules.js"
import * as view from "./view.js"
import {sound} from "./state.js"
import {board} from "./input.js"

const $ = view.$

// ---- Kept across visits ---------------------------------------------------------

export const SETTING_IDS = ["colour", "level", "time-control", "custom-base", "custom-inc", "lines-count", "theme", "board-theme",
    "review-time", "piece-set", "variant", "start-number"]
export const SWITCH_IDS = ["show-thinking", "human-time"]

export function persistSettings() {
    const settings = Object.fromEntries(SETTING_IDS.map((id) => [id, $(id).value]))
    for (const id of SWITCH_IDS) settings[id] = $(id).checked
    settings["board-width"] = $("board-side").style.width
    settings.muted = sound.muted
    saveSettings(settings)
}

export function restoreSettings() {
    const settings = loadSettings()
    for (const id of SETTING_IDS) {
        const box = $(id)
        if (settings[id] === undefined) continue
        // A select keeps its value only if it is one of its options.
        if (box.tagName !== "SELECT" || [...box.options].some((o) => o.value === settings[id])) box.value = settings[id]
    }
    for (const id of SWITCH_IDS) if (typeof settings[id] === "boolean") $(id).checked = settings[id]
    if (/^\d+(\.\d+)?px$/.test(settings["board-width"] || "")) $("board-side").style.width = settings["board-width"]
    sound.muted = !!settings.muted
    $("mute").checked = sound.muted
    applyThemes()
    $("custom").hidden = $("time-control").value !== "custom"
    showStartChoice()
}

// The start number's box, for a Chess960 game only.
export const showStartChoice = () => ($("start-choice").hidden = $("variant").value !== "chess960")

// The page's theme (the system's, light or dark) and the board's colours.
export function applyThemes() {
    const theme = $("theme").value
    if (theme === "auto") delete document.documentElement.dataset.theme
    else document.documentElement.dataset.theme = theme
    view.setBoardTheme(board, $("board-theme").value)
    view.setPieceSet($("piece-set").value)
}

export function chosenTimeControl() {
    const value = $("time-control").value
    if (value !== "custom") return timeControl(...value.split("+"))
    return timeControl(Number($("custom-base").value) * 60, $("custom-inc").value)
}

// The variant chosen for a new game, as tree.js's newTree takes it: standard,
// or Chess960 from the start number typed (0 to 959) or a random one; null for
// a number out of that range.
export function chosenVariant() {
    if ($("variant").value !== "chess960") return {chess960: false, number: null}
    const text = $("start-number").value.trim()
    if (!text) return {chess960: true, number: randomStart()}
    const n = Number(text)
    return Number.isInteger(n) && n >= 0 && n <= 959 ? {chess960: true, number: n} : null
}

export function fillLevels() {
    const select = $("level")
    for (const level of LEVELS) select.add(new Option(levelLabel(level), level.elo))
    select.value = "1350"
}
