.pragma library

// Time texts are "mm:ss.fffff": the part after the point is a frame offset within the
// second (five digits), not a decimal fraction, so a position shown is exact to the frame.

function padNumber(value, width) {
    let text = String(value);
    while (text.length < width)
        text = "0" + text;
    return text;
}

function formatTime(frame, sampleRate) {
    // A missing rate (nothing loaded) must not turn the display into "NaN:NaN".
    if (frame === undefined || frame === null || !(frame >= 0) || !(sampleRate > 0))
        return "00:00.00000";
    const whole = Math.floor(frame);
    const totalSeconds = Math.floor(whole / sampleRate);
    const frames = whole - totalSeconds * sampleRate;
    const minutes = Math.floor(totalSeconds / 60);
    const seconds = totalSeconds % 60;
    return padNumber(minutes, 2) + ":" + padNumber(seconds, 2) + "." + padNumber(frames, 5);
}

function formatBPM(bpm) {
    if (bpm === undefined || bpm === null || !(bpm > 0))
        return "-";
    const rounded = Math.round(bpm);
    if (Math.abs(bpm - rounded) < 1e-3)
        return String(rounded);
    return bpm.toFixed(2);
}

// Writes the frame into resultObject.frame and returns true when the text is either a plain
// frame number or the "mm:ss.fffff" form (minutes and fraction optional).
function parseFormattedTime(timeString, sampleRate, resultObject) {
    if (resultObject === null || typeof resultObject !== "object")
        return false;
    if (timeString === undefined || timeString === null)
        return false;
    const input = String(timeString).trim();
    if (input.length === 0)
        return false;

    const plain = parseInt(input, 10);
    if (!isNaN(plain) && String(plain) === input) {
        resultObject.frame = plain;
        return true;
    }

    const match = /^(?:(\d+):)?(\d+)(?:\.(\d+))?$/.exec(input);
    if (match === null)
        return false;
    const minutes = match[1] === undefined ? 0 : parseInt(match[1], 10);
    const seconds = parseInt(match[2], 10);
    // The digits after the point are read back as the frame offset formatTime writes there.
    const frames = match[3] === undefined ? 0 : parseInt(match[3], 10);
    resultObject.frame = minutes * 60 * sampleRate + seconds * sampleRate + frames;
    return true;
}

// Hands the edit history's keys (Ctrl+Z; Ctrl+Shift+Z and Ctrl+Y) to the window's history
// (SampleHistory) instead of a text field's own undo. A field calls it only while it shows
// what the model holds: typing not yet entered keeps the field's own undo. Returns whether
// the key was one of them.
function stepHistory(event, history) {
    if (!history)
        return false;
    const modifiers = event.modifiers
            & (Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier);
    const undo = event.key === Qt.Key_Z && modifiers === Qt.ControlModifier;
    const redo = (event.key === Qt.Key_Z && modifiers === (Qt.ControlModifier | Qt.ShiftModifier))
            || (event.key === Qt.Key_Y && modifiers === Qt.ControlModifier);
    if (!undo && !redo)
        return false;
    event.accepted = true;
    if (undo)
        history.undo();
    else
        history.redo();
    return true;
}

function formatScaleFactor(s) {
    if (s === undefined || s === null || !(s > 0.01))
        return "-";
    if (s >= 1)
        return String(Math.max(1, Math.round(s))) + ":1";
    return "1:" + String(Math.max(1, Math.round(1 / s)));
}
