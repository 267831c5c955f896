pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrelle
import "js/utils.js" as Utils

// The list of the window's samples: one row per sample with its tempo and length, the
// selection the editor and the player follow, and the buttons that add, copy and remove.
ColumnLayout {
    id: root

    property SampleListModel sampleListModel: null
    property PlayerModel playerModel: null
    // The audio view: it takes the keyboard focus back after the list's buttons.
    property Item player: null
    property AudioModel audioModel: null
    // The window's TimeFormat.
    property TimeFormat timeFormat: null

    readonly property bool audioLoaded: audioModel !== null && audioModel.audioLoaded

    property Action addSampleAction: Action {
        text: qsTr("Add sample")
        shortcut: "A"
        enabled: root.audioLoaded && root.sampleListModel !== null && root.playerModel !== null
        onTriggered: root.sampleListModel.addSample(root.playerModel.position)
    }

    property Action duplicateSampleAction: Action {
        text: qsTr("Duplicate sample")
        shortcut: "Ctrl+D"
        enabled: root.hasSelection
        onTriggered: {
            root.sampleListModel.duplicateSample(root.sampleListModel.selectedIndex);
            root.focusPlayer();
        }
    }

    property Action removeSampleAction: Action {
        text: qsTr("Remove sample")
        shortcut: "Delete"
        enabled: root.hasSelection
        onTriggered: {
            root.sampleListModel.removeSample(root.sampleListModel.selectedIndex);
            root.focusPlayer();
        }
    }

    // The name is typed in the editor; the window hands the keys to its name field.
    property Action renameSampleAction: Action {
        text: qsTr("Rename sample")
        shortcut: "F2"
        enabled: root.hasSelection
        onTriggered: root.renameRequested()
    }

    signal renameRequested()

    readonly property bool hasSelection: sampleListModel !== null && sampleListModel.hasSelectedSample

    function lengthText(frames) {
        // Read here so that the rows follow a change of format, which no argument shows.
        void timeFormat.activeStyle;
        return timeFormat.length(frames, audioModel ? audioModel.sampleRate : 0);
    }

    function focusPlayer() {
        if (player)
            player.forceActiveFocus();
    }

    function selectRelative(step) {
        if (!sampleListModel || sampleListModel.empty)
            return;
        const last = sampleList.count - 1;
        const from = sampleListModel.selectedIndex;
        sampleListModel.selectedIndex = from < 0 ? 0 : Math.max(0, Math.min(last, from + step));
    }

    spacing: 4

    // The row's contentItem is deferred: ids inside it would be made immediate, so the mark
    // keeps its own.
    component NotExportedMark: Label {
        id: unexportedMark
        text: qsTr("not exported")
        font.italic: true
        leftPadding: 4
        rightPadding: 4
        background: Rectangle {
            radius: height / 2
            color: "transparent"
            border.color: unexportedMark.color
            opacity: 0.6
        }
        HoverHandler {
            id: markHover
        }
        ToolTip.visible: markHover.hovered
        ToolTip.delay: 500
        ToolTip.text: qsTr("This sample has not been exported yet, or has changed since its export")
    }

    Frame {
        Layout.fillWidth: true
        Layout.fillHeight: true
        padding: 1

        ListView {
            id: sampleList
            objectName: "sampleList"
            anchors.fill: parent
            clip: true
            spacing: 2
            model: root.sampleListModel
            currentIndex: root.sampleListModel ? root.sampleListModel.selectedIndex : -1
            // The model's selection is the only current row: the arrow keys move it there
            // instead of moving the view's own index.
            Keys.onUpPressed: root.selectRelative(-1)
            Keys.onDownPressed: root.selectRelative(1)

            ScrollBar.vertical: ScrollBar {
                id: verticalBar
            }

            delegate: ItemDelegate {
                id: row
                objectName: "sampleRow"

                required property int index
                required property string name
                required property bool exported
                required property real loopsPerMinute
                required property real duration
                required property real beatCount
                required property int durationMode

                width: sampleList.width - (verticalBar.visible ? verticalBar.width : 0)
                hoverEnabled: true
                highlighted: ListView.isCurrentItem
                padding: 0

                onClicked: {
                    root.sampleListModel.selectedIndex = index;
                    sampleList.forceActiveFocus();
                }

                contentItem: RowLayout {
                    spacing: 8

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 8
                        Layout.topMargin: 5
                        Layout.bottomMargin: 5
                        spacing: 2

                        RowLayout {
                            Layout.fillWidth: true
                            Label {
                                objectName: "rowName"
                                Layout.fillWidth: true
                                font.bold: true
                                elide: Text.ElideRight
                                text: row.name
                            }
                            // A mark of its own beside the name: a character appended to it
                            // would read as part of the name, or as "unsaved".
                            NotExportedMark {
                                objectName: "rowNotExported"
                                visible: !row.exported
                                font.pointSize: Math.max(1, row.font.pointSize - 1)
                            }
                            // A free length follows no tempo: a figure from it would mean nothing.
                            Label {
                                objectName: "rowTempo"
                                visible: row.durationMode !== 0
                                font.bold: true
                                font.italic: true
                                text: qsTr("%1 Samples per Minute").arg(Utils.formatBPM(row.loopsPerMinute))
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Label {
                                objectName: "rowDuration"
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                text: root.timeFormat
                                      ? qsTr("Duration: %1").arg(root.lengthText(row.duration))
                                      : ""
                            }
                            Label {
                                objectName: "rowBeats"
                                text: root.sampleListModel.formatBeats(row.beatCount)
                            }
                        }
                    }

                    Button {
                        objectName: "focusButton"
                        Layout.rightMargin: 8
                        Layout.alignment: Qt.AlignVCenter
                        text: qsTr("Focus")
                        onClicked: {
                            root.sampleListModel.focusOnSample(row.index);
                            root.focusPlayer();
                        }
                    }
                }
            }

            // Under the selected row. Drawn here rather than as the view's highlight, which
            // Qt 6.4 does not create from a document whose components are bound; among the
            // rows, so that it scrolls with them.
            Rectangle {
                objectName: "selectedRowTint"
                parent: sampleList.contentItem
                visible: sampleList.currentItem !== null
                x: sampleList.currentItem ? sampleList.currentItem.x : 0
                y: sampleList.currentItem ? sampleList.currentItem.y : 0
                width: sampleList.currentItem ? sampleList.currentItem.width : 0
                height: sampleList.currentItem ? sampleList.currentItem.height : 0
                color: sampleList.palette.highlight
                opacity: 0.25
                radius: 2
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true

        Button {
            objectName: "addButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: qsTr("Add")
            enabled: root.addSampleAction.enabled
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: qsTr("Add a sample")
            onClicked: root.addSampleAction.trigger()
        }
        Button {
            objectName: "duplicateButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: qsTr("Duplicate")
            enabled: root.duplicateSampleAction.enabled
            onClicked: root.duplicateSampleAction.trigger()
        }
        Button {
            objectName: "removeButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: qsTr("Remove")
            enabled: root.removeSampleAction.enabled
            onClicked: root.removeSampleAction.trigger()
        }
    }
}
