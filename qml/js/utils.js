.pragma library

function formatBPM(bpm) {
    if (bpm === undefined || bpm === null || !(bpm > 0))
        return "-";
    const rounded = Math.round(bpm);
    if (Math.abs(bpm - rounded) < 1e-3)
        return String(rounded);
    return bpm.toFixed(2);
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
