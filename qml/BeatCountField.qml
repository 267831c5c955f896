import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrelle
import "js/utils.js" as Utils

// The beat count of a sample, typed as a whole number, a fraction "1/n" or a decimal, or
// stepped with "-" and "+" through the sample's own steps.
RowLayout {
    id: root

    property Sample sample: null
    property real beatCount: sample ? sample.beatCount : 0
    // The window's edit history, for its keys while the field shows the sample's count.
    property SampleHistory history: null

    // A typed count has gone to the sample, which may have changed it or its tempo.
    signal countEntered(Item field, string typed, real bpmBefore)

    function currentText() {
        return sample ? sample.formatBeatCount(beatCount) : "-";
    }

    onBeatCountChanged: beatInput.text = currentText()
    onSampleChanged: beatInput.text = currentText()

    Button {
        objectName: "decrementButton"
        text: "-"
        Layout.preferredWidth: implicitHeight * 1.6
        onClicked: {
            if (root.sample)
                root.sample.decrementBeatCount();
        }
    }

    TextField {
        id: beatInput
        objectName: "beatInput"
        Layout.fillWidth: true
        horizontalAlignment: TextInput.AlignHCenter
        text: root.currentText()

        Keys.onPressed: (event) => {
            if (text === root.currentText())
                Utils.stepHistory(event, root.history);
        }

        // Return and Escape (which drops the typed text) give the keys back to the window.
        onAccepted: focus = false
        Keys.onEscapePressed: {
            text = root.currentText();
            focus = false;
        }

        onEditingFinished: {
            if (!root.sample || text === root.currentText())
                return;
            const bpmBefore = root.sample.bpm;
            const typed = text;
            const accepted = root.sample.setBeatCountFromString(typed);
            // A refused text, or one the sample stored differently, shows the count it holds.
            text = root.sample.formatBeatCount(root.sample.beatCount);
            if (accepted)
                root.countEntered(beatInput, typed, bpmBefore);
        }
    }

    Button {
        objectName: "incrementButton"
        text: "+"
        Layout.preferredWidth: implicitHeight * 1.6
        onClicked: {
            if (root.sample)
                root.sample.incrementBeatCount();
        }
    }
}
