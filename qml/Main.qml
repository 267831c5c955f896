import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrelle
import "js/utils.js" as Utils

// One main window per session. Every native object is this window's own, reached through
// the project the window manager gives it.
ApplicationWindow {
    id: window

    required property ProjectContext project
    required property WindowManager windowManager

    property string filename: window.project.sessionManager.displayFilename
    property bool isDirty: window.project.sessionManager.isDirty
    // Opened by the window manager for one file; cleared once audio has loaded.
    property bool openedForFile: false
    onAudioLoadedChanged: {
        if (!audioLoaded)
            return;
        openedForFile = false;
        RecentFiles.add(RecentFiles.urlOf(window.project.audioModel.filename));
    }
    // False while the preferences or export window is open.
    property bool enabledActions: true

    readonly property bool audioLoaded: window.project.audioModel.audioLoaded

    readonly property PreferencesWindow preferencesWindow: preferencesTool
    readonly property ExportWindow exportWindow: exportTool

    width: 900
    height: 550
    minimumWidth: 900
    minimumHeight: 550
    visible: true
    title: (isDirty ? "* " : "") + qsTr("Ondrelle")
           + (filename === "" ? "" : qsTr(" (%1)").arg(filename))

    function localFolderUrl(path) {
        if (path === undefined || path === null || path === "")
            return "";
        return "file://" + path.split("/").map(encodeURIComponent).join("/");
    }

    function showToolWindow(toolWindow) {
        if (toolWindow === null)
            return;
        enabledActions = false;
        toolWindow.show();
        toolWindow.raise();
    }

    function showError(message) {
        errorDialog.text = message;
        errorDialog.open();
    }

    function requestQuit() {
        if (!window.windowManager.requestQuit())
            quitDialog.open();
    }

    function saveSession() {
        if (window.project.sessionManager.currentSessionPath === "")
            saveDialog.open();
        else
            window.project.sessionManager.saveSession();
    }

    function saveSessionAs() {
        saveDialog.open();
    }

    function openSession() {
        openDialog.open();
    }

    function showAbout() {
        aboutDialog.open();
    }

    function importFromDialog(url) {
        const text = url.toString();
        if (!text.startsWith("file://")) {
            console.warn("The selected file is not a local file: " + text);
            return;
        }
        if (importDialog.importMode === "new")
            window.windowManager.createNewWindow(url);
        else
            window.project.audioLoader.loadFile(url);
    }

    function requestAudioImport() {
        if (isDirty) {
            importDialog.targetUrl = null;
            importDialog.open();
        } else {
            audioFileDialog.open();
        }
    }

    function importDropped(url) {
        if (isDirty) {
            importDialog.targetUrl = url;
            importDialog.isOdrMode = window.project.sessionManager.isSessionUrl(url);
            importDialog.open();
        } else {
            window.project.sessionManager.processImport(url);
        }
    }

    onClosing: (close) => {
        switch (window.project.documentLifecycle.requestClose()) {
        case DocumentLifecycle.StopExportFirst:
            // Stopped first, if the user agrees there; the closing then goes on.
            close.accepted = false;
            exportWindow.stopExportThen(() => window.close());
            break;
        case DocumentLifecycle.AskToSave:
            close.accepted = false;
            closeDialog.open();
            break;
        default:
            close.accepted = true;
        }
    }
    onVisibilityChanged: enabledActions = true

    MainActions {
        id: mainActions
        mainWindow: window
        project: window.project
        windowManager: window.windowManager
        zoomView: audioView
        addSample: sampleList.addSampleAction
        duplicateSample: sampleList.duplicateSampleAction
        removeSample: sampleList.removeSampleAction
        renameSample: sampleList.renameSampleAction
    }

    // A recent file chosen from the File menu or the empty window opens as a drop would.
    function openRecent(path) {
        if (RecentFiles.exists(path)) {
            importDropped(RecentFiles.urlOf(path));
        } else {
            RecentFiles.remove(path);
            showError(qsTr("%1 no longer exists; it was removed from the recent files.").arg(path));
        }
    }

    menuBar: MainMenuBar {
        actions: mainActions
        onRecentFileChosen: (path) => window.openRecent(path)
    }

    PreferencesWindow {
        id: preferencesTool
        main: window
        samplesExporter: window.project.samplesExporter
        visible: false
        modality: Qt.ApplicationModal
    }

    ExportWindow {
        id: exportTool
        main: window
        sampleListModel: window.project.sampleListModel
        samplesExporter: window.project.samplesExporter
        visible: false
        modality: Qt.ApplicationModal
    }

    // ---- File dialogs --------------------------------------------------------------------

    SystemFileDialog {
        id: audioFileDialog
        objectName: "audioFileDialog"
        title: qsTr("Import Audio File")
        // The manager goes before the windows when the program ends.
        currentFolder: window.windowManager
                       ? window.localFolderUrl(window.windowManager.defaultMusicDir) : ""
        nameFilters: [qsTr("Audio files (*.wav *.mp3 *.flac *.ogg *.aac)"), qsTr("All files (*)")]
        onAccepted: window.importFromDialog(selectedUrl)
    }
    SystemFileDialog {
        id: saveDialog
        objectName: "saveDialog"
        title: qsTr("Save Session")
        fileMode: SystemFileDialog.SaveFile
        currentFolder: window.project.sessionManager.defaultFolder
        nameFilters: [qsTr("Ondrelle Sessions (*.odr)")]
        defaultSuffix: "odr"
        onAccepted: window.project.sessionManager.saveSession(selectedUrl)
        onRejected: window.project.documentLifecycle.saveAbandoned()
    }
    SystemFileDialog {
        id: openDialog
        objectName: "openDialog"
        title: qsTr("Open Session")
        currentFolder: window.project.sessionManager.defaultFolder
        nameFilters: [qsTr("Ondrelle Sessions (*.odr)")]
        onAccepted: window.project.sessionManager.loadSession(selectedUrl)
    }

    // ---- Confirmations -------------------------------------------------------------------

    ConfirmDialog {
        id: closeDialog
        objectName: "closeDialog"
        title: qsTr("Unsaved Changes")
        message: qsTr("You have unsaved changes. Do you really want to close this session?")
        confirmText: qsTr("Discard")
        saveText: qsTr("Save")
        // Closes only once the save has succeeded; a failed or abandoned save keeps it open.
        onSaveRequested: window.project.documentLifecycle.saveAndClose()
        onConfirmed: window.project.documentLifecycle.closeWithoutAsking()
    }

    ConfirmDialog {
        id: quitDialog
        objectName: "quitDialog"
        title: qsTr("Unsaved Sessions")
        message: qsTr("You have unsaved sessions. Do you really want to quit the application?")
        confirmText: qsTr("Quit Application")
        saveText: qsTr("Save")
        // Every window with unsaved work saves; the application quits only if all succeeded.
        onSaveRequested: window.windowManager.saveAllAndQuit()
        onConfirmed: window.windowManager.quitApplication()
    }

    Dialog {
        id: importDialog
        objectName: "importDialog"

        // Set by a drop; null when the import started from the menu.
        property var targetUrl: null
        // The last choice sticks: a later clean import follows it without asking.
        property string importMode: "current"
        property bool isOdrMode: false

        title: qsTr("Unsaved Changes")
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnEscape
        contentWidth: 350

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right

            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: importDialog.isOdrMode
                      ? qsTr("The current session has unsaved changes. Opening this session file will replace everything.")
                      : qsTr("The current session has unsaved changes. Importing a new audio file will replace the current data.")
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.bold: true
                text: qsTr("What would you like to do?")
            }
        }

        footer: DialogButtonBox {
            Button {
                text: qsTr("Import in New Window")
                DialogButtonBox.buttonRole: Dialog.AcceptRole
                onClicked: {
                    importDialog.importMode = "new";
                    importDialog.close();
                    if (importDialog.targetUrl)
                        window.windowManager.createNewWindow(importDialog.targetUrl);
                    else
                        audioFileDialog.open();
                }
            }
            Button {
                text: qsTr("Overwrite Current")
                DialogButtonBox.buttonRole: Dialog.DestructiveRole
                onClicked: {
                    importDialog.importMode = "current";
                    importDialog.close();
                    if (importDialog.targetUrl)
                        window.project.sessionManager.processImport(importDialog.targetUrl);
                    else
                        audioFileDialog.open();
                }
            }
            Button {
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: Dialog.RejectRole
            }
        }
    }

    LoadingDialog {
        id: loadingDialog
        objectName: "loadingDialog"
        onCancelRequested: window.project.audioLoader.cancel()
        // Stopping halfway would leave part of a session that looks saved.
        cancellable: !window.project.sessionManager.restoring
    }

    ErrorDialog {
        id: errorDialog
        objectName: "errorDialog"
        // A window opened only for a file that failed holds nothing: it goes once the error is
        // read, unless it is the last window.
        onClosed: {
            if (window.openedForFile && window.project.sessionManager.isEmpty && window.windowManager.windowCount() > 1)
                window.project.documentLifecycle.closeWithoutAsking();
        }
    }

    AboutDialog {
        id: aboutDialog
        objectName: "aboutDialog"
    }

    // ---- Connections ---------------------------------------------------------------------

    Connections {
        target: window.project.documentLifecycle
        function onCloseApproved() {
            window.close();
        }
        function onSaveRequested() {
            window.saveSession();
        }
    }

    Connections {
        target: window.project.audioLoader
        function onLoadingStarted(filename) {
            loadingDialog.progress = 0;
            loadingDialog.open();
        }
        function onProgressChanged(progress) {
            loadingDialog.progress = progress;
            // A file opened into a new window began loading before this document existed, so
            // its start was never seen here; its progress still shows it and lets it be canceled.
            if (progress < 1 && !loadingDialog.visible)
                loadingDialog.open();
        }
        function onLoadingFinished() {
            loadingDialog.close();
        }
        function onErrorOccurred(message) {
            loadingDialog.close();
            window.showError(message);
        }
    }

    // A failed save must never pass in silence: the user would believe the work is safe.
    Connections {
        target: window.project.sessionManager
        function onCurrentSessionPathChanged() {
            if (window.project.sessionManager.currentSessionPath !== "")
                RecentFiles.add(RecentFiles.urlOf(window.project.sessionManager.currentSessionPath));
        }
        function onError(message) {
            window.showError(message);
        }
        // A large session's samples arrive over several turns of the event loop: the window
        // stays in the loading state, whose modal dialog takes no edit, until all are there.
        function onRestoringChanged() {
            if (window.project.sessionManager.restoring) {
                loadingDialog.progress = 1;
                loadingDialog.open();
            } else {
                loadingDialog.close();
            }
        }
    }

    // ---- Content -------------------------------------------------------------------------

    ColumnLayout {
        id: content
        objectName: "content"
        anchors.fill: parent
        enabled: window.audioLoaded
        spacing: 0

        RowLayout {
            id: topBar
            Layout.fillWidth: true
            Layout.topMargin: 2
            Layout.leftMargin: 2
            Layout.rightMargin: 2

            RowLayout {
                objectName: "loopGroup"
                enabled: window.project.sampleListModel.hasSelectedSample

                Label {
                    text: qsTr("Loop")
                }
                Switch {
                    id: loopSwitch
                    checked: window.project.playerModel.looping
                    onToggled: window.project.playerModel.looping = checked
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Loop [L]")
                }
            }

            Button {
                id: playButton
                text: qsTr("Play")
                visible: !window.project.playerModel.playing
                onClicked: window.project.playerModel.play()
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Play [Space]")
            }
            Button {
                id: pauseButton
                text: qsTr("Pause")
                visible: window.project.playerModel.playing
                onClicked: window.project.playerModel.pause()
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Pause [Space]")
            }

            TimeInputField {
                id: positionField
                objectName: "positionField"
                timeFormat: window.project.timeFormat
                frame: window.project.playerModel.position
                maximumFrameValue: window.project.audioModel.frameCount
                sampleRate: window.project.audioModel.sampleRate
                readOnly: window.project.playerModel.playing
                Layout.preferredWidth: timeMetrics.advanceWidth + 20
                onNewPositionEntered: (newFrame) => window.project.playerModel.position = newFrame

                TextMetrics {
                    id: timeMetrics
                    font: positionField.font
                    text: window.project.timeFormat.widestText
                }
            }

            // The music's tempo where the playhead is, or what the grid is doing.
            Label {
                objectName: "tempoReadout"
                text: window.project.musicGrid.hasGrid
                      ? qsTr("%1 BPM").arg(Utils.formatBPM(
                                               window.project.musicGrid.tempoAt(window.project.playerModel.position)))
                      : ""
                visible: text !== ""
            }
            Label {
                objectName: "gridStatus"
                text: window.project.musicGrid.status
                visible: text !== ""
                opacity: 0.7
                elide: Text.ElideRight
                // A fractional text width laid out at exactly its width elides its last letter.
                Layout.preferredWidth: Math.ceil(implicitWidth) + 1
                Layout.maximumWidth: 320
            }

            Item {
                Layout.fillWidth: true
            }

            Button {
                text: "-"
                Layout.maximumWidth: 30
                enabled: window.project.viewportModel.canZoomOut
                onClicked: window.project.viewportController.zoomOut(audioView.width)
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Zoom out")
            }
            Label {
                id: zoomLabel
                Layout.minimumWidth: 50
                horizontalAlignment: Text.AlignHCenter
                text: window.audioLoaded
                      ? Utils.formatScaleFactor(window.project.viewportModel.framesPerPixelRatio) : ""

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    onWheel: (wheel) => {
                        if (wheel.angleDelta.y > 0)
                            window.project.viewportController.zoomIn(audioView.width);
                        else
                            window.project.viewportController.zoomOut(audioView.width);
                        wheel.accepted = true;
                    }
                }
            }
            Button {
                text: "+"
                Layout.maximumWidth: 30
                enabled: window.project.viewportModel.canZoomIn
                onClicked: window.project.viewportController.zoomIn(audioView.width)
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Zoom in")
            }
        }

        ColumnLayout {
            id: viewsColumn
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            GraduationsView {
                id: graduationsView
                Layout.fillWidth: true
                // A second lane for the bar numbers once the music's grid is known.
                Layout.preferredHeight: window.project.musicGrid.hasGrid ? 30 : 15
                Layout.minimumHeight: Layout.preferredHeight
                musicGrid: window.project.musicGrid
                viewportCtrl: window.project.viewportController
                viewportModel: window.project.viewportModel
                audioModel: window.project.audioModel
                playerModel: window.project.playerModel
                timeFormat: window.project.timeFormat
            }
            AudioView {
                id: audioView
                objectName: "audioView"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: 100
                Layout.minimumHeight: 100
                focus: true
                viewportCtrl: window.project.viewportController
                viewportModel: window.project.viewportModel
                audioModel: window.project.audioModel
                playerModel: window.project.playerModel
                sampleListModel: window.project.sampleListModel
                sampleCtrl: window.project.sampleController
                musicGrid: window.project.musicGrid
                ToolTip.visible: toolTipText !== ""
                ToolTip.text: toolTipText
                ToolTip.delay: 500
            }
            TimelineView {
                id: timelineView
                Layout.fillWidth: true
                Layout.preferredHeight: 15
                Layout.minimumHeight: 15
                viewportCtrl: window.project.viewportController
                viewportModel: window.project.viewportModel
                audioModel: window.project.audioModel
                playerModel: window.project.playerModel
                sampleListModel: window.project.sampleListModel
                audioView: audioView
            }
        }

        RowLayout {
            id: bottomPanel
            Layout.fillWidth: true
            // The views take every spare pixel; the panel keeps the editor's own height.
            Layout.fillHeight: false
            Layout.preferredHeight: sampleEditor.implicitHeight + 4

            SampleListWidget {
                id: sampleList
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.maximumHeight: sampleEditor.implicitHeight
                Layout.margins: 2
                sampleListModel: window.project.sampleListModel
                playerModel: window.project.playerModel
                player: audioView
                audioModel: window.project.audioModel
                timeFormat: window.project.timeFormat
                onRenameRequested: sampleEditor.editName()
            }
            SampleWidget {
                id: sampleEditor
                // A layout fills the row by default; the editor keeps its own width.
                Layout.fillWidth: false
                Layout.fillHeight: true
                Layout.margins: 2
                sample: window.project.sampleListModel.selectedSample
                audioModel: window.project.audioModel
                history: window.project.sampleHistory
                timeFormat: window.project.timeFormat
                sampleCtrl: window.project.sampleController
            }
        }
    }

    // Over the empty waveform, outside the disabled content: how to start, and the files
    // opened last.
    StartHint {
        objectName: "startHint"
        visible: !window.audioLoaded && !loadingDialog.visible
        x: viewsColumn.x + audioView.x + Math.max(0, (audioView.width - width) / 2)
        y: viewsColumn.y + audioView.y + Math.max(0, (audioView.height - height) / 2)
        width: implicitWidth
        height: Math.min(implicitHeight, audioView.height)
        availableWidth: audioView.width - 40
        onRecentFileChosen: (path) => window.openRecent(path)
    }

    DropArea {
        anchors.fill: parent
        onDropped: (drop) => {
            if (!drop.hasUrls || drop.urls.length === 0)
                return;
            window.importDropped(drop.urls[0].toString());
            drop.accept();
        }
    }
}
