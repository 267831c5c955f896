pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrelle

// Chooses the format, rate, template, folder and samples of one export and runs it through
// the window's exporter. The choices are the exporter's working copy: they outlive the
// window's closing until they are reset or the saved defaults change.
ApplicationWindow {
    id: exportWindow

    property var main: null
    property SampleListModel sampleListModel: null
    property SamplesExporter samplesExporter: null
    readonly property int margin: 5
    readonly property color conflictColor: "#c62828"
    readonly property color existingColor: "#b26a00"
    readonly property ExportPreviewModel preview: samplesExporter ? samplesExporter.preview : null

    // Index i is entry i of the format table, whose value the exporter takes.
    readonly property var formatNames: ExportFormats.names
    readonly property var sampleRates: ExportFormats.sampleRates

    // Files that several ticked samples would be written to, as the preview found them: it
    // follows every edit of a region a slice at a time, so thousands of regions stay fluid.
    readonly property var nameConflicts: visible && preview ? preview.conflicts : []
    // Row -> true for the chosen samples exported without the seam crossfade.
    readonly property var rowsWithoutCrossfade: {
        const rows = {};
        if (visible && samplesExporter) {
            for (const row of samplesExporter.rowsWithoutCrossfade)
                rows[row] = true;
        }
        return rows;
    }
    readonly property var conflictRows: {
        const rows = {};
        for (const conflict of nameConflicts) {
            for (const row of conflict.rows)
                rows[row] = true;
        }
        return rows;
    }

    function conflictsText() {
        let text = qsTr("These samples would be written to the same file:");
        for (const conflict of nameConflicts)
            text += "\n" + qsTr("%1: %2").arg(conflict.fileName).arg(conflict.names.join(", "));
        return text;
    }

    function formatExtension(format) {
        return ExportFormats.nameSuffix(format);
    }

    // Set while the click waits for the preview to have looked at the folder as it is now.
    property bool startWhenChecked: false

    function startExport() {
        if (!samplesExporter)
            return;
        if (preview && preview.busy) {
            startWhenChecked = true;
            preview.refresh();
            return;
        }
        if (samplesExporter.hasFileConflicts())
            overwriteDialog.open();
        else
            samplesExporter.exportSamples();
    }

    readonly property bool exporting: samplesExporter !== null && samplesExporter.exporting
    // Set once the user agreed to stop the running export in order to close: the window then
    // closes when the export has ended, and whoever asked for the closing goes on.
    property bool closeWhenStopped: false
    property var afterStop: null

    // Asks whether to stop the running export; once it has stopped, closes this window and
    // calls then. Without an export, calls then at once.
    function stopExportThen(then) {
        if (!exporting) {
            then();
            return;
        }
        afterStop = then;
        stopDialog.open();
    }

    // After the export asked to stop has ended: no status to show, the closing goes on.
    function finishStop() {
        if (!closeWhenStopped && afterStop === null)
            return false;
        const then = afterStop;
        closeWhenStopped = false;
        afterStop = null;
        close();
        if (then)
            then();
        return true;
    }

    function showStatus(title, text, closesWindow) {
        statusDialog.title = title;
        statusDialog.text = text;
        statusDialog.shouldCloseWindow = closesWindow;
        statusDialog.open();
    }

    title: qsTr("Export")
    width: 600
    // Room for the samples and the files they give, a few rows each.
    height: 640
    minimumWidth: 350
    minimumHeight: 500
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    modality: Qt.ApplicationModal
    visible: false

    onClosing: (close) => {
        if (exporting) {
            close.accepted = false;
            stopDialog.open();
        }
    }

    onVisibleChanged: {
        if (!visible && main)
            main.enabledActions = true;
    }

    Action {
        text: qsTr("Cancel")
        shortcut: "Escape"
        onTriggered: exportWindow.close()
    }

    function exportState() {
        return sampleListModel ? sampleListModel.exportState : Qt.Unchecked;
    }

    function exportUnexportedState() {
        return sampleListModel ? sampleListModel.exportUnexportedState : Qt.Unchecked;
    }

    Connections {
        target: exportWindow.samplesExporter
        function onExportSuccess(fileCount) {
            if (exportWindow.finishStop())
                return;
            exportWindow.showStatus(qsTr("Success"),
                                    fileCount === 1 ? qsTr("One sample has been exported.")
                                                    : qsTr("%1 samples have been exported.").arg(fileCount),
                                    true);
        }
        function onExportError(message) {
            if (exportWindow.finishStop())
                return;
            exportWindow.showStatus(qsTr("Export Failed"), message, false);
        }
        function onExportCancelled(fileCount) {
            if (exportWindow.finishStop())
                return;
            exportWindow.showStatus(qsTr("Export Cancelled"),
                                    fileCount === 1 ? qsTr("The export was cancelled. One sample had been exported.")
                                                    : qsTr("The export was cancelled. %1 samples had been exported.").arg(fileCount),
                                    false);
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: exportWindow.margin
        spacing: 10

        GroupBox {
            title: qsTr("Settings")
            Layout.fillWidth: true

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right

                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        text: qsTr("Format")
                    }
                    ComboBox {
                        id: formatBox
                        objectName: "formatBox"
                        Layout.fillWidth: true
                        model: exportWindow.formatNames
                        currentIndex: exportWindow.samplesExporter
                                      ? ExportFormats.indexOf(exportWindow.samplesExporter.format) : 0
                        onActivated: (index) => {
                            if (exportWindow.samplesExporter)
                                exportWindow.samplesExporter.format = ExportFormats.valueAt(index);
                        }
                    }
                    Label {
                        text: qsTr("Sample rate")
                    }
                    ComboBox {
                        id: rateBox
                        objectName: "rateBox"
                        Layout.fillWidth: true
                        model: ExportFormats.sampleRateNames
                        currentIndex: ExportFormats.rateIndexOf(exportWindow.samplesExporter
                                                                ? exportWindow.samplesExporter.sampleRate : 48000)
                        onActivated: (index) => {
                            if (exportWindow.samplesExporter)
                                exportWindow.samplesExporter.sampleRate = exportWindow.sampleRates[index];
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        text: qsTr("Crossfade the loop seam")
                    }
                    SpinBox {
                        objectName: "seamCrossfadeBox"
                        from: 0
                        to: 50
                        editable: true
                        value: exportWindow.samplesExporter ? exportWindow.samplesExporter.seamCrossfadeMs : 0
                        onValueModified: {
                            if (exportWindow.samplesExporter)
                                exportWindow.samplesExporter.seamCrossfadeMs = value;
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        // "ms", or that it is off.
                        text: exportWindow.samplesExporter && exportWindow.samplesExporter.seamCrossfadeMs > 0
                              ? qsTr("ms") : qsTr("ms (off)")
                    }
                }

                RowLayout {
                    id: templateRow
                    Layout.fillWidth: true

                    // Relative widths 2 : 5 : 1 of the group's width less the spacings. The
                    // row's own width cannot serve: a row of fixed-width items is only as wide
                    // as they are.
                    readonly property real unit: (parent.width - 2 * spacing) / 8

                    Label {
                        // Never cut short (French reads longer): the field gives way.
                        Layout.preferredWidth: Math.max(templateRow.unit * 2, implicitWidth)
                        text: qsTr("Filename template")
                    }
                    TextField {
                        objectName: "templateField"
                        Layout.fillWidth: true
                        Layout.preferredWidth: templateRow.unit * 5
                        text: exportWindow.samplesExporter ? exportWindow.samplesExporter.filenameTemplate : ""
                        onTextEdited: {
                            if (exportWindow.samplesExporter)
                                exportWindow.samplesExporter.filenameTemplate = text;
                        }
                    }
                    Label {
                        objectName: "extensionLabel"
                        // Never cut short: the field gives way.
                        Layout.preferredWidth: Math.max(templateRow.unit, implicitWidth)
                        text: exportWindow.samplesExporter
                              ? exportWindow.formatExtension(exportWindow.samplesExporter.format) : ""
                    }
                }

                Label {
                    objectName: "placeholderHelp"
                    Layout.fillWidth: true
                    // Wrapped text: its one-line width must not widen the group.
                    Layout.preferredWidth: templateRow.unit
                    wrapMode: Text.WordWrap
                    text: qsTr("Placeholders: ")
                          + (exportWindow.samplesExporter
                             ? exportWindow.samplesExporter.templatePlaceholdersDescription() : "")
                }

                RowLayout {
                    objectName: "defaultsRow"
                    Layout.alignment: Qt.AlignRight
                    visible: exportWindow.samplesExporter !== null && exportWindow.samplesExporter.modifiedSettings
                    Button {
                        objectName: "resetButton"
                        text: qsTr("Reset to default")
                        onClicked: exportWindow.samplesExporter.resetSettings()
                    }
                    Button {
                        objectName: "saveDefaultButton"
                        text: qsTr("Save as default")
                        onClicked: exportWindow.samplesExporter.saveSettings()
                    }
                }
            }
        }

        Frame {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 100
            padding: 1

            ListView {
                id: exportList
                objectName: "exportList"
                anchors.fill: parent
                clip: true
                spacing: 2
                model: exportWindow.sampleListModel
                ScrollBar.vertical: ScrollBar {}

                delegate: RowLayout {
                    id: exportRow

                    required property var model
                    required property int index
                    required property string name
                    required property bool exported
                    required property bool toExport

                    width: exportList.width

                    CheckBox {
                        objectName: "exportCheck"
                        checked: exportRow.toExport
                        onClicked: exportRow.model.toExport = !exportRow.toExport
                    }
                    Label {
                        objectName: "exportName"
                        Layout.fillWidth: true
                        font.bold: true
                        elide: Text.ElideRight
                        color: exportWindow.conflictRows[exportRow.index] ? exportWindow.conflictColor
                                                                          : palette.windowText
                        text: exportRow.name + (exportRow.exported ? "" : "*")
                    }
                    Label {
                        objectName: "noCrossfadeNote"
                        visible: exportWindow.rowsWithoutCrossfade[exportRow.index] === true
                        color: exportWindow.existingColor
                        text: qsTr("no crossfade: starts too close to the beginning")
                    }
                }
            }
        }

        Connections {
            target: exportWindow.preview
            function onChecked() {
                if (!exportWindow.startWhenChecked)
                    return;
                exportWindow.startWhenChecked = false;
                exportWindow.startExport();
            }
        }

        // Computed only while the window is shown; every region edit changes it.
        Binding {
            target: exportWindow.preview
            when: exportWindow.preview !== null
            property: "active"
            value: exportWindow.visible
        }

        Label {
            objectName: "previewTitle"
            Layout.fillWidth: true
            elide: Text.ElideRight
            text: !exportWindow.preview ? ""
                  : (exportWindow.preview.busy ? qsTr("Files to write: %1 (updating…)")
                                               : qsTr("Files to write: %1")).arg(exportWindow.preview.count)
        }

        Frame {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 80
            padding: 1

            ListView {
                id: previewList
                objectName: "previewList"
                anchors.fill: parent
                clip: true
                spacing: 2
                model: exportWindow.preview
                ScrollBar.vertical: ScrollBar {}

                delegate: RowLayout {
                    id: previewRow

                    required property string fileName
                    required property bool exists
                    required property bool shared

                    width: previewList.width

                    Label {
                        objectName: "previewName"
                        Layout.fillWidth: true
                        leftPadding: 4
                        elide: Text.ElideMiddle
                        color: previewRow.shared ? exportWindow.conflictColor
                                                 : previewRow.exists ? exportWindow.existingColor
                                                                     : palette.windowText
                        text: previewRow.fileName
                    }
                    Label {
                        objectName: "previewMark"
                        rightPadding: 4
                        color: previewRow.shared ? exportWindow.conflictColor : exportWindow.existingColor
                        // Existing files are replaced only after the question the export asks.
                        text: previewRow.shared ? qsTr("same file as another sample")
                              : previewRow.exists ? qsTr("exists: replaced only if you confirm")
                                                  : ""
                    }
                }
            }
        }

        Label {
            objectName: "conflictsLabel"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            visible: exportWindow.nameConflicts.length > 0
            wrapMode: Text.WordWrap
            color: exportWindow.conflictColor
            text: visible ? exportWindow.conflictsText() : ""
        }

        RowLayout {
            Layout.fillWidth: true

            CheckBox {
                id: selectAllBox
                objectName: "selectAllBox"
                text: qsTr("Select all")
                tristate: true
                checkState: exportWindow.exportState()
                onClicked: {
                    if (exportWindow.sampleListModel)
                        exportWindow.sampleListModel.toExportAll = checkState !== Qt.Unchecked;
                    // The click has already stepped the box; where nothing could change (no
                    // sample to tick) it must show the model's state again, not its own step.
                    checkState = Qt.binding(exportWindow.exportState);
                }
            }
            CheckBox {
                id: selectUnexportedBox
                objectName: "selectUnexportedBox"
                text: qsTr("Select unexported")
                tristate: true
                checkState: exportWindow.exportUnexportedState()
                onClicked: {
                    if (exportWindow.sampleListModel)
                        exportWindow.sampleListModel.toExportUnexported = checkState !== Qt.Unchecked;
                    // As above: with every sample exported there is nothing to tick.
                    checkState = Qt.binding(exportWindow.exportUnexportedState);
                }
            }
            Item {
                Layout.fillWidth: true
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: qsTr("Output directory:")
            }
            TextField {
                objectName: "directoryField"
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                text: exportWindow.samplesExporter ? exportWindow.samplesExporter.exportDirectory : ""
            }
            Button {
                objectName: "selectDirectoryButton"
                text: qsTr("Select...")
                onClicked: folderDialog.open()
            }
        }

        // The running export: its samples and frames done.
        RowLayout {
            objectName: "progressRow"
            Layout.fillWidth: true
            visible: exportWindow.exporting
            Label {
                objectName: "progressLabel"
                text: exportWindow.samplesExporter
                      ? qsTr("Sample %1 of %2").arg(Math.min(exportWindow.samplesExporter.regionsDone + 1,
                                                             exportWindow.samplesExporter.regionCount))
                                               .arg(exportWindow.samplesExporter.regionCount)
                      : ""
            }
            ProgressBar {
                objectName: "exportProgress"
                Layout.fillWidth: true
                value: exportWindow.samplesExporter ? exportWindow.samplesExporter.progress : 0
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "exportButton"
                text: qsTr("Export")
                // Samples sharing a file must be told apart first; the list above names them.
                enabled: exportWindow.samplesExporter !== null && exportWindow.samplesExporter.canExport
                         && exportWindow.nameConflicts.length === 0 && !exportWindow.exporting
                onClicked: exportWindow.startExport()
            }
            Button {
                objectName: "cancelButton"
                text: qsTr("Cancel")
                // Stops a running export, which then says how far it got; otherwise closes.
                onClicked: {
                    if (exportWindow.exporting)
                        exportWindow.samplesExporter.cancelExport();
                    else
                        exportWindow.close();
                }
            }
        }
    }

    SystemFileDialog {
        id: folderDialog
        objectName: "folderDialog"
        title: qsTr("Select an output directory")
        fileMode: SystemFileDialog.OpenFolder
        currentFolder: exportWindow.samplesExporter ? exportWindow.samplesExporter.exportDirectoryUrl : ""
        onAccepted: {
            if (exportWindow.samplesExporter)
                exportWindow.samplesExporter.exportDirectoryUrl = selectedUrl;
        }
    }

    Dialog {
        id: overwriteDialog
        objectName: "overwriteDialog"
        title: qsTr("Existing Files")
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnEscape
        contentWidth: 350

        Label {
            width: parent.width
            wrapMode: Text.WordWrap
            text: qsTr("Some files already exist. Do you want to overwrite them?")
        }

        footer: DialogButtonBox {
            Button {
                text: qsTr("Overwrite")
                DialogButtonBox.buttonRole: Dialog.DestructiveRole
                onClicked: {
                    overwriteDialog.close();
                    if (exportWindow.samplesExporter)
                        exportWindow.samplesExporter.exportSamples(true);
                }
            }
            Button {
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: Dialog.RejectRole
            }
        }
    }

    Dialog {
        id: stopDialog
        objectName: "stopDialog"
        title: qsTr("Export Running")
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnEscape
        contentWidth: 350

        Label {
            width: parent.width
            wrapMode: Text.WordWrap
            text: qsTr("An export is running. Do you want to stop it? The samples already exported are kept.")
        }

        footer: DialogButtonBox {
            Button {
                text: qsTr("Stop Export")
                DialogButtonBox.buttonRole: Dialog.DestructiveRole
                onClicked: {
                    exportWindow.closeWhenStopped = true;
                    stopDialog.close();
                    if (exportWindow.exporting)
                        exportWindow.samplesExporter.cancelExport();
                    else
                        exportWindow.finishStop();
                }
            }
            Button {
                text: qsTr("Continue")
                DialogButtonBox.buttonRole: Dialog.RejectRole
            }
        }

        // Not stopped: whoever asked for the closing waits for another time.
        onClosed: {
            if (!exportWindow.closeWhenStopped)
                exportWindow.afterStop = null;
        }
    }

    Dialog {
        id: statusDialog
        objectName: "statusDialog"

        property alias text: statusLabel.text
        // Set after a success: "OK" then closes the export window too.
        property bool shouldCloseWindow: false

        title: qsTr("Export Status")
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        contentWidth: 350

        Label {
            id: statusLabel
            width: parent.width
            padding: 10
            wrapMode: Text.WordWrap
        }

        footer: DialogButtonBox {
            Button {
                text: qsTr("OK")
                DialogButtonBox.buttonRole: Dialog.AcceptRole
            }
        }

        onAccepted: {
            if (shouldCloseWindow)
                exportWindow.close();
        }
    }
}
