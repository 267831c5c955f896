import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrelle 1.0

// What an empty window shows where the waveform will be: how to bring audio in, and the files
// opened last, each opening as File > Open Recent does.
ColumnLayout {
    id: root

    // The most recent files listed; more would not fit over the waveform at the window's
    // smallest size. The File menu lists them all.
    readonly property int shownFiles: 4

    signal recentFileChosen(string path)

    function fileName(path) {
        return path.substring(path.lastIndexOf("/") + 1);
    }
    function folderOf(path) {
        const cut = path.lastIndexOf("/");
        return cut > 0 ? path.substring(0, cut) : "/";
    }

    spacing: 4

    Label {
        objectName: "startText"
        Layout.alignment: Qt.AlignHCenter
        text: qsTr("Import audio (Ctrl+I) or drop a file here")
        font.pixelSize: Qt.application.font.pixelSize * 1.3
        color: palette.windowText
    }

    Label {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        visible: RecentFiles.files.length > 0
        text: qsTr("Recent files")
        font.bold: true
        color: palette.windowText
    }

    Repeater {
        model: RecentFiles.files.slice(0, root.shownFiles)
        delegate: ItemDelegate {
            id: entry
            required property string modelData
            objectName: "startRecentFile"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(implicitWidth, root.width)
            // The file name first; its folder, shortened in the middle, after it.
            text: root.fileName(modelData)
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: modelData
            ToolTip.delay: 500
            contentItem: RowLayout {
                spacing: 8
                Label {
                    text: entry.text
                    font.bold: true
                    color: entry.palette.windowText
                }
                Label {
                    Layout.fillWidth: true
                    Layout.maximumWidth: 360
                    text: root.folderOf(entry.modelData)
                    elide: Text.ElideMiddle
                    color: entry.palette.mid
                }
            }
            onClicked: root.recentFileChosen(modelData)
        }
    }
}
