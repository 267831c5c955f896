import QtQuick
import QtQuick.Controls
import Ondrelle

// Toggles whether a sample's BPM (isBpm) or samples per minute stays a whole number. The
// label "3.14" is struck out while decimals are not allowed.
Button {
    id: root

    property Sample targetSample: null
    property bool isBpm: false

    function targetFlag() {
        if (!targetSample)
            return false;
        return isBpm ? targetSample.bpmOnlyInteger : targetSample.spmOnlyInteger;
    }

    checkable: true
    checked: targetFlag()
    text: "3.14"
    font.strikeout: checked

    ToolTip.visible: hovered
    ToolTip.delay: 500
    ToolTip.text: checked ? qsTr("Integers only") : qsTr("Allow decimals")

    onClicked: {
        if (!targetSample)
            return;
        if (isBpm)
            targetSample.bpmOnlyInteger = checked;
        else
            targetSample.spmOnlyInteger = checked;
    }
}
