import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Dialog {
    id: root

    title: qsTr("About Ondrelle")
    standardButtons: Dialog.Ok
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 400

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 10

        Label {
            text: qsTr("Ondrelle")
            font.bold: true
        }

        Label {
            text: qsTr("Audio Loop Extraction Utility")
            font.italic: true
        }

        Label {
            Layout.fillWidth: true
            text: qsTr("A lightweight tool to identify and extract short, loopable samples from audio files.")
            wrapMode: Text.WordWrap
        }

        GridLayout {
            Layout.topMargin: 10
            columns: 2

            Label { text: qsTr("Author:") }
            Label { text: "NotreAtelier" }

            Label { text: qsTr("Version:") }
            Label { text: Qt.application.version }

            Label { text: qsTr("License:") }
            Label { text: "GPL-3.0-or-later" }
        }

        Label {
            Layout.fillWidth: true
            Layout.topMargin: 10
            font.pixelSize: 10
            wrapMode: Text.WordWrap
            visible: text !== ""
            text: ""
        }
    }
}
