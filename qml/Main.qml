import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrelle 1.0
import "js/utils.js" as Utils

// One main window per session. Every native object is this window's own, reached through
// the context properties its project context published.
ApplicationWindow {
    id: window

    property string filename: c_sessionManager.displayFilename
    property bool isDirty: c_sessionManager.isDirty
    property bool forceClose: false
    // Set by the close confirmation's Save: the window closes when that save succeeds.
    property bool closeAfterSave: false
    // False while the preferences or export window is open.
    property bool enabledActions: true

    readonly property bool audioLoaded: c_audioModel.audioLoaded

    // The region panels, the export and the preferences windows are optional documents:
    // the window must still open, with placeholders, while one of them is missing.
    readonly property Component sampleListComponent: optionalComponent("SampleListWidget.qml")
    readonly property Component sampleEditorComponent: optionalComponent("SampleWidget.qml")
    property var preferencesWindow: null
    property var exportWindow: null

    width: 900
    height: 550
    minimumWidth: 900
    minimumHeight: 550
    visible: true
    title: (isDirty ? "* " : "") + qsTr("Ondrelle")
           + (filename === "" ? "" : qsTr(" (%1)").arg(filename))

    function optionalComponent(fileName) {
        const component = Qt.createComponent(fileName);
        if (component.status === Component.Ready)
            return component;
        // A document that exists but does not build is a real fault and must be heard.
        if (component.status === Component.Error
                && component.errorString().indexOf("No such file") < 0)
            console.warn(component.errorString());
        return null;
    }

    function createOptionalWindow(fileName, properties) {
        const component = optionalComponent(fileName);
        if (component === null)
            return null;
        return component.createObject(window, properties);
    }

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

    function stepPlayhead(frames) {
        c_playerModel.position = c_playerModel.position + frames;
    }

    function importFromDialog(url) {
        const text = url.toString();
        if (!text.startsWith("file://")) {
            console.warn("The selected file is not a local file: " + text);
            return;
        }
        if (importDialog.importMode === "new")
            c_windowManager.createNewWindow(url);
        else
            c_audioLoader.loadFile(url);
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
            importDialog.isOdrMode = c_sessionManager.isSessionUrl(url);
            importDialog.open();
        } else {
            c_sessionManager.processImport(url);
        }
    }

    onClosing: (close) => {
        // A running export is stopped first, if the user agrees there; the closing then goes on.
        if (c_samplesExporter.exporting && exportWindow) {
            close.accepted = false;
            exportWindow.stopExportThen(() => window.close());
            return;
        }
        if (forceClose || !isDirty) {
            close.accepted = true;
        } else {
            close.accepted = false;
            closeDialog.open();
        }
    }
    onVisibilityChanged: enabledActions = true

    Component.onCompleted: {
        preferencesWindow = createOptionalWindow("PreferencesWindow.qml", {
            main: window,
            samplesExporter: c_samplesExporter,
            visible: false,
            modality: Qt.ApplicationModal
        });
        exportWindow = createOptionalWindow("ExportWindow.qml", {
            main: window,
            sampleListModel: c_sampleListModel,
            samplesExporter: c_samplesExporter,
            visible: false,
            modality: Qt.ApplicationModal
        });
    }

    // ---- Actions -------------------------------------------------------------------------

    Action {
        id: newSessionAction
        text: qsTr("New Session")
        shortcut: StandardKey.New
        onTriggered: c_windowManager.createNewWindow()
    }
    Action {
        id: importAudioAction
        text: qsTr("Import audio...")
        shortcut: "Ctrl+I"
        enabled: window.enabledActions
        onTriggered: window.requestAudioImport()
    }
    Action {
        id: preferencesAction
        text: qsTr("Preferences...")
        shortcut: StandardKey.Preferences
        enabled: window.enabledActions
        onTriggered: window.showToolWindow(window.preferencesWindow)
    }
    Action {
        id: quitAction
        text: qsTr("Quit")
        shortcut: StandardKey.Quit
        onTriggered: {
            if (c_windowManager.hasUnsavedSessions())
                quitDialog.open();
            else
                c_windowManager.quitApplication();
        }
    }
    Action {
        id: closeSessionAction
        text: qsTr("Close Session")
        shortcut: "Ctrl+W"
        onTriggered: window.close()
    }
    Action {
        id: saveSessionAction
        text: qsTr("Save Session")
        shortcut: StandardKey.Save
        enabled: window.enabledActions && !c_sessionManager.isEmpty
        onTriggered: {
            if (c_sessionManager.currentSessionPath === "")
                saveDialog.open();
            else
                c_sessionManager.saveSession();
        }
    }
    Action {
        id: saveSessionAsAction
        text: qsTr("Save Session As...")
        shortcut: "Ctrl+Shift+S"
        enabled: saveSessionAction.enabled
        onTriggered: saveDialog.open()
    }
    Action {
        id: openSessionAction
        text: qsTr("Open Session...")
        shortcut: StandardKey.Open
        onTriggered: openDialog.open()
    }
    Action {
        id: exportAction
        text: qsTr("Export...")
        enabled: window.enabledActions && window.audioLoaded && !c_sampleListModel.empty
        onTriggered: window.showToolWindow(window.exportWindow)
    }
    Action {
        id: zoomInAction
        text: qsTr("Zoom In")
        shortcut: "Ctrl++"
        enabled: window.enabledActions && window.audioLoaded
        onTriggered: c_viewportCtrl.zoomIn(audioView.width)
    }
    Action {
        id: zoomOutAction
        text: qsTr("Zoom Out")
        shortcut: "Ctrl+-"
        enabled: window.enabledActions && window.audioLoaded
        onTriggered: c_viewportCtrl.zoomOut(audioView.width)
    }
    Action {
        id: goToStartAction
        text: qsTr("Go to start")
        shortcut: "Home"
        enabled: window.enabledActions && window.audioLoaded
        onTriggered: c_viewportCtrl.scrollToPosition(0)
    }
    Action {
        id: goToSelectedSampleAction
        text: qsTr("Go to selected sample")
        shortcut: "S"
        enabled: window.enabledActions && c_sampleListModel.hasSelectedSample && window.audioLoaded
        onTriggered: c_sampleListModel.focusOnSelectedSample()
    }
    Action {
        id: goToPlayheadAction
        text: qsTr("Go to playhead")
        shortcut: "H"
        enabled: window.enabledActions && window.audioLoaded
        onTriggered: c_viewportCtrl.scrollToPosition(c_playerModel.position)
    }
    Action {
        id: playPauseAction
        text: qsTr("Play / Pause")
        shortcut: "Space"
        enabled: window.enabledActions && window.audioLoaded
        onTriggered: {
            if (c_playerModel.playing)
                c_playerModel.pause();
            else
                c_playerModel.play();
        }
    }
    Action {
        id: stepBackAction
        text: qsTr("Step Back")
        shortcut: "Left"
        enabled: window.enabledActions && window.audioLoaded
        onTriggered: window.stepPlayhead(-Math.floor(c_audioModel.sampleRate / 2))
    }
    Action {
        id: stepForwardAction
        text: qsTr("Step Forward")
        shortcut: "Right"
        enabled: window.enabledActions && window.audioLoaded
        onTriggered: window.stepPlayhead(Math.floor(c_audioModel.sampleRate / 2))
    }
    Action {
        id: longStepBackAction
        text: qsTr("Long Step Back")
        shortcut: "Ctrl+Left"
        enabled: window.enabledActions && window.audioLoaded
        onTriggered: window.stepPlayhead(-2 * c_audioModel.sampleRate)
    }
    Action {
        id: longStepForwardAction
        text: qsTr("Long Step Forward")
        shortcut: "Ctrl+Right"
        enabled: window.enabledActions && window.audioLoaded
        onTriggered: window.stepPlayhead(2 * c_audioModel.sampleRate)
    }
    Action {
        id: loopAction
        text: qsTr("Loop")
        shortcut: "L"
        enabled: window.enabledActions && window.audioLoaded
        onTriggered: c_playerModel.toggleLoop()
    }
    // The region list panel owns "Add sample"; this stand-in serves only while that panel
    // is missing, and gives up its shortcut so the two never make "A" ambiguous.
    Action {
        id: fallbackAddSampleAction
        text: qsTr("Add sample")
        shortcut: sampleListLoader.item ? "" : "A"
        enabled: window.audioLoaded && !sampleListLoader.item
        onTriggered: c_sampleListModel.addSample(c_playerModel.position)
    }
    readonly property Action addSampleAction: sampleListLoader.item && sampleListLoader.item.addSampleAction
                                              ? sampleListLoader.item.addSampleAction
                                              : fallbackAddSampleAction
    // The texts name the step ("Undo Move Sample 2"); a region's "&" is no mnemonic.
    Action {
        id: undoAction
        text: c_sampleHistory.undoText.replace(/&/g, "&&")
        shortcut: StandardKey.Undo
        enabled: window.enabledActions && c_sampleHistory.canUndo
        onTriggered: c_sampleHistory.undo()
    }
    Action {
        id: redoAction
        text: c_sampleHistory.redoText.replace(/&/g, "&&")
        shortcut: "Ctrl+Shift+Z"
        enabled: window.enabledActions && c_sampleHistory.canRedo
        onTriggered: c_sampleHistory.redo()
    }
    Shortcut {
        sequence: "Ctrl+Y"
        enabled: redoAction.enabled
        onActivated: redoAction.trigger()
    }

    // ---- Menus ---------------------------------------------------------------------------

    menuBar: MenuBar {
        // A menu disabled as a whole must also grey out its title in the bar.
        delegate: MenuBarItem {
            enabled: menu ? menu.enabled : true
        }

        Menu {
            objectName: "fileMenu"
            title: qsTr("&File")
            MenuItem { action: saveSessionAction }
            MenuItem { action: saveSessionAsAction }
            MenuSeparator {}
            MenuItem { action: openSessionAction }
            MenuItem { action: importAudioAction }
            MenuSeparator {}
            MenuItem { action: exportAction }
            MenuSeparator {}
            MenuItem { action: preferencesAction }
            MenuSeparator {}
            MenuItem { action: closeSessionAction }
            MenuItem { action: newSessionAction }
            MenuSeparator {}
            MenuItem { action: quitAction }
        }
        Menu {
            objectName: "editMenu"
            title: qsTr("&Edit")
            MenuItem { action: undoAction }
            MenuItem { action: redoAction }
        }
        Menu {
            objectName: "playbackMenu"
            title: qsTr("&Playback")
            enabled: window.audioLoaded
            MenuItem { action: playPauseAction }
            MenuSeparator {}
            MenuItem { action: loopAction }
            MenuSeparator {}
            MenuItem { action: stepBackAction }
            MenuItem { action: stepForwardAction }
            MenuSeparator {}
            MenuItem { action: longStepBackAction }
            MenuItem { action: longStepForwardAction }
        }
        Menu {
            objectName: "sampleMenu"
            title: qsTr("&Sample")
            enabled: window.audioLoaded
            MenuItem { action: window.addSampleAction }
        }
        Menu {
            objectName: "viewMenu"
            title: qsTr("&View")
            enabled: window.audioLoaded
            MenuItem { action: zoomInAction }
            MenuItem { action: zoomOutAction }
            MenuSeparator {}
            MenuItem { action: goToStartAction }
            MenuItem { action: goToSelectedSampleAction }
            MenuItem { action: goToPlayheadAction }
        }
        Menu {
            objectName: "helpMenu"
            title: qsTr("&Help")
            MenuItem {
                text: qsTr("&About")
                onTriggered: aboutDialog.open()
            }
        }
    }

    // ---- File dialogs --------------------------------------------------------------------

    SystemFileDialog {
        id: audioFileDialog
        objectName: "audioFileDialog"
        title: qsTr("Import Audio File")
        currentFolder: window.localFolderUrl(defaultMusicDir)
        nameFilters: [qsTr("Audio files (*.wav *.mp3 *.flac *.ogg *.aac)"), qsTr("All files (*)")]
        onAccepted: window.importFromDialog(selectedUrl)
    }
    SystemFileDialog {
        id: saveDialog
        objectName: "saveDialog"
        title: qsTr("Save Session")
        fileMode: SystemFileDialog.SaveFile
        currentFolder: c_sessionManager.defaultFolder
        nameFilters: [qsTr("Ondrelle Sessions (*.odr)")]
        defaultSuffix: "odr"
        onAccepted: c_sessionManager.saveSession(selectedUrl)
        onRejected: window.closeAfterSave = false
    }
    SystemFileDialog {
        id: openDialog
        objectName: "openDialog"
        title: qsTr("Open Session")
        currentFolder: c_sessionManager.defaultFolder
        nameFilters: [qsTr("Ondrelle Sessions (*.odr)")]
        onAccepted: c_sessionManager.loadSession(selectedUrl)
    }

    // ---- Confirmations -------------------------------------------------------------------

    Dialog {
        id: closeDialog
        objectName: "closeDialog"
        title: qsTr("Unsaved Changes")
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnEscape
        contentWidth: 350

        Label {
            width: parent.width
            wrapMode: Text.WordWrap
            text: qsTr("You have unsaved changes. Do you really want to close this session?")
        }

        footer: DialogButtonBox {
            // Closes only once the save has succeeded; a failed or abandoned save keeps it open.
            Button {
                text: qsTr("Save")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: {
                    closeDialog.close();
                    window.closeAfterSave = true;
                    if (c_sessionManager.currentSessionPath === "")
                        saveDialog.open();
                    else
                        c_sessionManager.saveSession();
                }
            }
            Button {
                text: qsTr("Discard")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    closeDialog.close();
                    window.forceClose = true;
                    window.close();
                }
            }
            Button {
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }

    Dialog {
        id: quitDialog
        objectName: "quitDialog"
        title: qsTr("Unsaved Sessions")
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnEscape
        contentWidth: 350

        Label {
            width: parent.width
            wrapMode: Text.WordWrap
            text: qsTr("You have unsaved sessions. Do you really want to quit the application?")
        }

        footer: DialogButtonBox {
            Button {
                text: qsTr("Quit Application")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    c_windowManager.quitApplication();
                    quitDialog.close();
                }
            }
            Button {
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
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
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: {
                    importDialog.importMode = "new";
                    importDialog.close();
                    if (importDialog.targetUrl)
                        c_windowManager.createNewWindow(importDialog.targetUrl);
                    else
                        audioFileDialog.open();
                }
            }
            Button {
                text: qsTr("Overwrite Current")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    importDialog.importMode = "current";
                    importDialog.close();
                    if (importDialog.targetUrl)
                        c_sessionManager.processImport(importDialog.targetUrl);
                    else
                        audioFileDialog.open();
                }
            }
            Button {
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }

    LoadingDialog {
        id: loadingDialog
        objectName: "loadingDialog"
        audioLoader: c_audioLoader
    }

    ErrorDialog {
        id: errorDialog
        objectName: "errorDialog"
    }

    AboutDialog {
        id: aboutDialog
        objectName: "aboutDialog"
    }

    // ---- Connections ---------------------------------------------------------------------

    Connections {
        target: c_windowManager
        function onAppForceQuitting() {
            window.forceClose = true;
            window.close();
        }
    }

    Connections {
        target: c_audioLoader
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
        target: c_sessionManager
        function onError(message) {
            window.closeAfterSave = false;
            window.showError(message);
        }
        function onSessionSaved() {
            if (!window.closeAfterSave)
                return;
            window.closeAfterSave = false;
            window.forceClose = true;
            window.close();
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
                enabled: c_sampleListModel.hasSelectedSample

                Label {
                    text: qsTr("Loop")
                }
                Switch {
                    id: loopSwitch
                    checked: c_playerModel.isLooping !== 0
                    onToggled: c_playerModel.isLooping = checked ? 1 : 0
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Loop [L]")
                }
            }

            Button {
                id: playButton
                text: qsTr("Play")
                visible: !c_playerModel.playing
                onClicked: c_playerModel.play()
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Play [Space]")
            }
            Button {
                id: pauseButton
                text: qsTr("Pause")
                visible: c_playerModel.playing
                onClicked: c_playerModel.pause()
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Pause [Space]")
            }

            TimeInputField {
                id: positionField
                frame: c_playerModel.position
                maximumFrameValue: c_audioModel.duration
                sampleRate: c_audioModel.sampleRate
                readOnly: c_playerModel.playing
                Layout.preferredWidth: timeMetrics.advanceWidth + 20
                onNewPositionEntered: (newFrame) => c_playerModel.position = newFrame

                TextMetrics {
                    id: timeMetrics
                    font: positionField.font
                    text: "00:00.00000"
                }
            }

            Item {
                Layout.fillWidth: true
            }

            Button {
                text: "-"
                Layout.maximumWidth: 30
                enabled: c_viewportModel.canZoomOut
                onClicked: c_viewportCtrl.zoomOut(audioView.width)
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Zoom out")
            }
            Label {
                id: zoomLabel
                Layout.minimumWidth: 50
                horizontalAlignment: Text.AlignHCenter
                text: window.audioLoaded
                      ? Utils.formatScaleFactor(c_viewportModel.samplesPerPixelRatio) : ""

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    onWheel: (wheel) => {
                        if (wheel.angleDelta.y > 0)
                            c_viewportCtrl.zoomIn(audioView.width);
                        else
                            c_viewportCtrl.zoomOut(audioView.width);
                        wheel.accepted = true;
                    }
                }
            }
            Button {
                text: "+"
                Layout.maximumWidth: 30
                enabled: c_viewportModel.canZoomIn
                onClicked: c_viewportCtrl.zoomIn(audioView.width)
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Zoom in")
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            GraduationsView {
                id: graduationsView
                Layout.fillWidth: true
                Layout.preferredHeight: 15
                Layout.minimumHeight: 15
                viewportCtrl: c_viewportCtrl
                viewportModel: c_viewportModel
                audioModel: c_audioModel
                playerModel: c_playerModel
            }
            AudioView {
                id: audioView
                objectName: "audioView"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: 100
                Layout.minimumHeight: 100
                focus: true
                viewportCtrl: c_viewportCtrl
                viewportModel: c_viewportModel
                audioModel: c_audioModel
                playerModel: c_playerModel
                sampleListModel: c_sampleListModel
                sampleCtrl: c_sampleCtrl
            }
            TimelineView {
                id: timelineView
                Layout.fillWidth: true
                Layout.preferredHeight: 15
                Layout.minimumHeight: 15
                viewportCtrl: c_viewportCtrl
                viewportModel: c_viewportModel
                audioModel: c_audioModel
                playerModel: c_playerModel
                sampleListModel: c_sampleListModel
                audioView: audioView
            }
        }

        RowLayout {
            id: bottomPanel
            Layout.fillWidth: true
            // The views take every spare pixel; the panel keeps the editor's own height.
            Layout.fillHeight: false
            Layout.preferredHeight: sampleEditorLoader.implicitHeight + 4

            Loader {
                id: sampleListLoader
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.maximumHeight: sampleEditorLoader.implicitHeight
                Layout.margins: 2
                sourceComponent: window.sampleListComponent ?? panelPlaceholder
                onLoaded: {
                    if (window.sampleListComponent === null)
                        return;
                    item.viewportModel = Qt.binding(() => c_viewportModel);
                    item.sampleListModel = Qt.binding(() => c_sampleListModel);
                    item.playerModel = Qt.binding(() => c_playerModel);
                    item.player = Qt.binding(() => audioView);
                    item.viewportCtrl = Qt.binding(() => c_viewportCtrl);
                    item.audioModel = Qt.binding(() => c_audioModel);
                }
            }
            Loader {
                id: sampleEditorLoader
                Layout.fillHeight: true
                Layout.margins: 2
                sourceComponent: window.sampleEditorComponent ?? panelPlaceholder
                onLoaded: {
                    if (window.sampleEditorComponent === null)
                        return;
                    item.sample = Qt.binding(() => c_sampleListModel.selectedSample);
                    item.audioModel = Qt.binding(() => c_audioModel);
                    item.history = c_sampleHistory;
                }
            }
        }
    }

    Component {
        id: panelPlaceholder
        Frame {
            implicitWidth: 420
            implicitHeight: 240
        }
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
