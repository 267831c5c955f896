import QtQuick
import QtQuick.Controls
import Ondrelle
import "js/utils.js" as Utils

// A frame position shown and typed in the window's time format (TimeFormat). While the field
// has no focus it mirrors the model; while focused the text belongs to the user until an edit
// is accepted.
TextField {
    id: root

    // The window's TimeFormat; without one the field shows nothing and accepts nothing.
    property TimeFormat timeFormat: null
    // A region's length rather than a point in the audio.
    property bool isLength: false
    property int frame: 0
    property int internalFrame: frame
    property int sampleRate: 48000
    property int cursorRestorePosition: 0
    property var maximumFrameValue: 0
    // The window's edit history, for its keys while the field shows the model's value.
    property SampleHistory history: null
    // The value last entered while the model has not shown it yet: the edit is finished once
    // by Return and once more by the focus loss that follows, and must write it once.
    property int enteredFrame: -1

    signal newPositionEntered(int newFrame)

    inputMask: timeFormat ? timeFormat.inputMask : ""
    horizontalAlignment: TextInput.AlignHCenter
    text: textOf(frame)

    function textOf(value) {
        if (!timeFormat)
            return "";
        return isLength ? timeFormat.length(value, sampleRate) : timeFormat.position(value, sampleRate);
    }

    function showInternalFrame() {
        text = textOf(internalFrame);
        cursorPosition = Math.min(cursorRestorePosition, length);
    }

    function revertToModel() {
        internalFrame = frame;
        showInternalFrame();
    }

    function acceptTypedText() {
        // A read-only field (the playhead while playing) holds a stale text once focused;
        // writing it back would jump the model to that old position.
        if (readOnly) {
            revertToModel();
            return;
        }
        const typed = timeFormat ? timeFormat.parse(text.trim(), sampleRate) : -1;
        if (typed >= 0 && typed <= maximumFrameValue && typed !== frame && typed !== enteredFrame) {
            enteredFrame = typed;
            internalFrame = typed;
            showInternalFrame();
            newPositionEntered(internalFrame);
        } else {
            // Also the path of an unchanged value: Return and the later loss of focus both
            // finish the edit, and the second must not write the same position again.
            revertToModel();
        }
    }

    // The unit an arrow key steps by at a cursor position: minutes, seconds, tenths, or none.
    function stepUnitAt(position) {
        if (position >= 0 && position <= 2)
            return 60 * sampleRate;
        if (position >= 3 && position <= 5)
            return sampleRate;
        if (position >= 6 && position <= 9)
            return sampleRate / 10;
        return 0;
    }

    // In bars and beats a key steps a beat, with Control a bar of four; elsewhere the unit
    // under the cursor, ten of them with Control.
    function step(direction, control, position) {
        const beatFrame = timeFormat ? timeFormat.stepBeats(internalFrame, direction * (control ? 4 : 1)) : -1;
        const unit = stepUnitAt(position);
        if (beatFrame < 0 && unit === 0)
            return;
        let value = beatFrame >= 0 ? beatFrame
                                   : internalFrame + Math.round(direction * (control ? 10 : 1) * unit);
        if (maximumFrameValue > 0)
            value = Math.min(value, maximumFrameValue);
        value = Math.max(0, value);
        internalFrame = value;
        showInternalFrame();
        newPositionEntered(internalFrame);
    }

    onFrameChanged: {
        enteredFrame = -1;
        if (!activeFocus)
            revertToModel();
    }
    onSampleRateChanged: {
        if (!activeFocus)
            revertToModel();
    }
    // A new mask re-fits the old text into itself; the model's value is written afresh.
    onInputMaskChanged: {
        if (!activeFocus)
            revertToModel();
    }
    onActiveFocusChanged: {
        if (!activeFocus)
            revertToModel();
    }
    // Another format chosen in the preferences: every field shows it at once.
    Connections {
        target: root.timeFormat
        function onStyleChanged() {
            if (!root.activeFocus)
                root.revertToModel();
        }
    }
    // Return and the focus loss both finish the edit, which takes the typed text once.
    onEditingFinished: acceptTypedText()
    // Return also gives the keys back to the window's shortcuts.
    onAccepted: focus = false
    // Escape gives the keys back without the typed text.
    Keys.onEscapePressed: {
        revertToModel();
        focus = false;
    }

    Keys.onPressed: (event) => {
        if (!readOnly && text === textOf(frame)
                && Utils.stepHistory(event, history)) {
            revertToModel();
            return;
        }
        cursorRestorePosition = cursorPosition;
        if (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down)
            return;
        event.accepted = true;
        if (readOnly)
            return;
        step(event.key === Qt.Key_Up ? 1 : -1, (event.modifiers & Qt.ControlModifier) !== 0,
             cursorRestorePosition);
    }
}
