import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrelle

// A button that picks a colour, next to a swatch of the colour it holds. The owner writes
// targetColor to its setting whenever it changes.
RowLayout {
    id: root

    property string label: qsTr("Color Setting...")
    property color targetColor: "transparent"

    Button {
        objectName: "colorButton"
        Layout.fillWidth: true
        text: root.label
        onClicked: {
            colorDialog.selectedColor = root.targetColor;
            colorDialog.open();
        }
    }

    Rectangle {
        objectName: "colorSwatch"
        implicitWidth: 40
        implicitHeight: 20
        color: root.targetColor
        border.color: palette.mid
        border.width: 1
    }

    SystemColorDialog {
        id: colorDialog
        objectName: "colorDialog"
        title: root.label
        onAccepted: root.targetColor = selectedColor
    }
}
