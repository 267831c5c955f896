import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrelle
import "js/utils.js" as Utils

// A tempo figure (beats or samples per minute) with halving and doubling buttons. The field
// never writes the model itself: the owner writes rateCountInternal back whenever it differs
// from the model, so the buttons work even while the figure is only shown, not editable.
RowLayout {
    id: root

    property real rateCount: 0
    property real rateCountInternal: rateCount
    property bool editable: true
    // The window's edit history, for its keys while the field shows the model's value.
    property SampleHistory history: null

    onRateCountChanged: {
        if (rateCount !== rateCountInternal)
            rateCountInternal = rateCount;
        rateInput.showModelValue();
    }

    // A number typed by the user, or NaN for text that is not a non-negative number.
    function parseRate(text) {
        const trimmed = text.trim().replace(",", ".");
        if (!/^\d+(\.\d*)?$|^\.\d+$/.test(trimmed))
            return NaN;
        return Number(trimmed);
    }

    TextField {
        id: rateInput
        objectName: "rateInput"
        visible: root.editable
        Layout.fillWidth: true
        horizontalAlignment: TextInput.AlignHCenter
        text: Utils.formatBPM(root.rateCount)

        Keys.onPressed: (event) => {
            if (text === Utils.formatBPM(root.rateCount))
                Utils.stepHistory(event, root.history);
        }

        function showModelValue() {
            text = Utils.formatBPM(root.rateCount);
        }

        // Return and Escape (which drops the typed text) give the keys back to the window.
        onAccepted: focus = false
        Keys.onEscapePressed: {
            showModelValue();
            focus = false;
        }

        onEditingFinished: {
            // Leaving the field without typing must not replace the model's value by its
            // two-decimal display.
            if (text === Utils.formatBPM(root.rateCount))
                return;
            const value = root.parseRate(text);
            if (!isNaN(value) && isFinite(value))
                root.rateCountInternal = value;
            showModelValue();
        }
    }

    Label {
        objectName: "rateLabel"
        visible: !root.editable
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: Utils.formatBPM(root.rateCount)
    }

    Button {
        objectName: "halveButton"
        text: "/ 2"
        Layout.preferredWidth: implicitHeight * 1.6
        onClicked: root.rateCountInternal = root.rateCountInternal / 2
    }

    Button {
        objectName: "doubleButton"
        text: "× 2"
        Layout.preferredWidth: implicitHeight * 1.6
        onClicked: root.rateCountInternal = root.rateCountInternal * 2
    }
}
