pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrelle

// What an empty window shows where the waveform will be: how to bring audio in, and the files
// opened last, each opening as File > Open Recent does.
Rectangle {
    id: root

    // The most recent files listed; more would not fit over the waveform at the window's
    // smallest size. The File menu lists them all.
    readonly property int shownFiles: 4
    // The width the hint may take at most; a long folder is shortened to fit.
    property real availableWidth: 600

    signal recentFileChosen(string path)

    function fileName(path) {
        return path.substring(path.lastIndexOf("/") + 1);
    }
    function folderOf(path) {
        const cut = path.lastIndexOf("/");
        return cut > 0 ? path.substring(0, cut) : "/";
    }

    implicitWidth: Math.min(column.implicitWidth + 24, availableWidth)
    implicitHeight: column.implicitHeight + 12
    // Opaque, so that the empty view's centre line does not run through the texts.
    color: palette.base

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 24)
        spacing: 2

        Label {
            objectName: "startText"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Import audio (Ctrl+I) or drop a file here")
            font.pixelSize: Application.font.pixelSize * 1.3
            color: root.palette.windowText
        }

        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            visible: RecentFiles.files.length > 0
            text: qsTr("Recent files")
            font.bold: true
            color: root.palette.windowText
        }

        Repeater {
            model: Math.min(RecentFiles.files.length, root.shownFiles)
            delegate: ItemDelegate {
                id: entry
                required property int index
                // Empty for the moment a shorter list leaves this entry past its end.
                readonly property string path: RecentFiles.files[index] ?? ""
                objectName: "startRecentFile"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                topPadding: 4
                bottomPadding: 4
                // The file name first; its folder, shortened in the middle, after it.
                text: root.fileName(path)
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: path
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
                        text: root.folderOf(entry.path)
                        elide: Text.ElideMiddle
                        color: entry.palette.mid
                    }
                }
                onClicked: root.recentFileChosen(path)
            }
        }
    }
}
