import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Shown while an audio file is decoded. Only Cancel or the loader's own signals end it:
// a stray Escape or click must not leave a load running behind a closed dialog.
Dialog {
    id: root

    property alias progress: progressBar.value
    property bool cancellable: true

    // Cancel was pressed: the load is to stop.
    signal cancelRequested()

    title: qsTr("Loading Audio")
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    contentWidth: 350

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right

        Label {
            Layout.fillWidth: true
            text: qsTr("Analyzing audio file, please wait...")
            wrapMode: Text.WordWrap
        }

        ProgressBar {
            id: progressBar
            Layout.fillWidth: true
            from: 0
            to: 1
            value: 0
        }
    }

    footer: DialogButtonBox {
        Button {
            text: qsTr("Cancel")
            visible: root.cancellable
            DialogButtonBox.buttonRole: Dialog.RejectRole
        }
    }

    onRejected: {
        cancelRequested();
        close();
    }
}
