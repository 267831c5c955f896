import QtQuick
import QtQuick.Controls

Dialog {
    id: root

    property alias text: messageLabel.text

    title: qsTr("Error")
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    contentWidth: 300

    Label {
        id: messageLabel
        width: parent.width
        wrapMode: Text.WordWrap
    }

    footer: DialogButtonBox {
        Button {
            text: qsTr("OK")
            focus: true
            DialogButtonBox.buttonRole: Dialog.AcceptRole
        }
    }

    onAccepted: close()
}
