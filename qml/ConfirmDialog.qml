import QtQuick
import QtQuick.Controls

// Asks before work is thrown away: a message, a button that goes ahead, Cancel, and, when
// saveText is set, a button that asks to save first.
Dialog {
    id: root

    property alias message: messageLabel.text
    property alias confirmText: confirmButton.text
    property string saveText: ""

    signal confirmed()
    signal saveRequested()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    contentWidth: 350

    Label {
        id: messageLabel
        width: parent.width
        wrapMode: Text.WordWrap
    }

    footer: DialogButtonBox {
        Button {
            text: root.saveText
            // Only a dialog that offers saving shows it; the box orders the buttons by role.
            visible: root.saveText !== ""
            DialogButtonBox.buttonRole: Dialog.AcceptRole
            onClicked: {
                root.close();
                root.saveRequested();
            }
        }
        Button {
            id: confirmButton
            DialogButtonBox.buttonRole: Dialog.DestructiveRole
            onClicked: {
                root.close();
                root.confirmed();
            }
        }
        Button {
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: Dialog.RejectRole
        }
    }
}
