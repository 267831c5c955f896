import QtQuick
import QtQuick.Controls

// The commands of one main window, for its menus and keyboard shortcuts. What they open (file
// dialogs, confirmations, tool windows) is the window's; the native objects are the window's
// context properties.
Item {
    id: root

    required property var mainWindow
    // The view whose width zooming works with.
    required property Item zoomView
    // Owned by the region list, which shows it as its own button.
    required property Action addSample
    required property Action duplicateSample
    required property Action removeSample
    required property Action renameSample

    readonly property bool enabledActions: mainWindow.enabledActions
    readonly property bool audioLoaded: mainWindow.audioLoaded

    property alias newSession: newSessionAction
    property alias importAudio: importAudioAction
    property alias preferences: preferencesAction
    property alias quit: quitAction
    property alias closeSession: closeSessionAction
    property alias saveSession: saveSessionAction
    property alias saveSessionAs: saveSessionAsAction
    property alias openSession: openSessionAction
    property alias exportSamples: exportAction
    property alias zoomIn: zoomInAction
    property alias zoomOut: zoomOutAction
    property alias fitWhole: fitWholeAction
    property alias goToStart: goToStartAction
    property alias goToEnd: goToEndAction
    property alias goToSelectedSample: goToSelectedSampleAction
    property alias goToPlayhead: goToPlayheadAction
    property alias playPause: playPauseAction
    property alias stepBack: stepBackAction
    property alias stepForward: stepForwardAction
    property alias longStepBack: longStepBackAction
    property alias longStepForward: longStepForwardAction
    property alias loop: loopAction
    property alias findLoops: findLoopsAction
    property alias undo: undoAction
    property alias redo: redoAction
    property alias about: aboutAction

    function stepPlayhead(frames) {
        c_playerModel.position = c_playerModel.position + frames;
    }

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
        enabled: root.enabledActions
        onTriggered: root.mainWindow.requestAudioImport()
    }
    Action {
        id: preferencesAction
        text: qsTr("Preferences...")
        shortcut: StandardKey.Preferences
        enabled: root.enabledActions
        onTriggered: root.mainWindow.showToolWindow(root.mainWindow.preferencesWindow)
    }
    Action {
        id: quitAction
        text: qsTr("Quit")
        shortcut: StandardKey.Quit
        onTriggered: root.mainWindow.requestQuit()
    }
    Action {
        id: closeSessionAction
        text: qsTr("Close Session")
        shortcut: "Ctrl+W"
        onTriggered: root.mainWindow.close()
    }
    Action {
        id: saveSessionAction
        text: qsTr("Save Session")
        shortcut: StandardKey.Save
        enabled: root.enabledActions && !c_sessionManager.isEmpty
        onTriggered: root.mainWindow.saveSession()
    }
    Action {
        id: saveSessionAsAction
        text: qsTr("Save Session As...")
        shortcut: "Ctrl+Shift+S"
        enabled: saveSessionAction.enabled
        onTriggered: root.mainWindow.saveSessionAs()
    }
    Action {
        id: openSessionAction
        text: qsTr("Open Session...")
        shortcut: StandardKey.Open
        onTriggered: root.mainWindow.openSession()
    }
    Action {
        id: exportAction
        text: qsTr("Export...")
        enabled: root.enabledActions && root.audioLoaded && !c_sampleListModel.empty
        onTriggered: root.mainWindow.showToolWindow(root.mainWindow.exportWindow)
    }
    Action {
        id: zoomInAction
        text: qsTr("Zoom In")
        shortcut: "Ctrl++"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: c_viewportCtrl.zoomIn(root.zoomView.width)
    }
    Action {
        id: zoomOutAction
        text: qsTr("Zoom Out")
        shortcut: "Ctrl+-"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: c_viewportCtrl.zoomOut(root.zoomView.width)
    }
    // Ctrl++ needs Shift on most keyboards; the key that bears "+" works without it.
    Shortcut {
        sequence: "Ctrl+="
        enabled: zoomInAction.enabled
        onActivated: zoomInAction.trigger()
    }
    Action {
        id: fitWholeAction
        text: qsTr("Fit Whole File")
        shortcut: "Ctrl+0"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: c_viewportCtrl.resetView(root.zoomView.width)
    }
    Action {
        id: goToStartAction
        text: qsTr("Go to start")
        shortcut: "Home"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: {
            c_playerModel.position = 0;
            c_viewportCtrl.scrollToPosition(0);
        }
    }
    Action {
        id: goToEndAction
        text: qsTr("Go to end")
        shortcut: "End"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: {
            c_playerModel.position = c_audioModel.frameCount;
            c_viewportCtrl.scrollToPosition(c_audioModel.frameCount);
        }
    }
    Action {
        id: goToSelectedSampleAction
        text: qsTr("Go to selected sample")
        shortcut: "S"
        enabled: root.enabledActions && c_sampleListModel.hasSelectedSample && root.audioLoaded
        onTriggered: c_sampleListModel.focusOnSelectedSample()
    }
    Action {
        id: goToPlayheadAction
        text: qsTr("Go to playhead")
        shortcut: "H"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: c_viewportCtrl.scrollToPosition(c_playerModel.position)
    }
    Action {
        id: playPauseAction
        text: qsTr("Play / Pause")
        shortcut: "Space"
        enabled: root.enabledActions && root.audioLoaded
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
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: root.stepPlayhead(-Math.floor(c_audioModel.sampleRate / 2))
    }
    Action {
        id: stepForwardAction
        text: qsTr("Step Forward")
        shortcut: "Right"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: root.stepPlayhead(Math.floor(c_audioModel.sampleRate / 2))
    }
    Action {
        id: longStepBackAction
        text: qsTr("Long Step Back")
        shortcut: "Ctrl+Left"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: root.stepPlayhead(-2 * c_audioModel.sampleRate)
    }
    Action {
        id: longStepForwardAction
        text: qsTr("Long Step Forward")
        shortcut: "Ctrl+Right"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: root.stepPlayhead(2 * c_audioModel.sampleRate)
    }
    Action {
        id: loopAction
        text: qsTr("Loop")
        shortcut: "L"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: c_playerModel.toggleLoop()
    }
    Action {
        id: findLoopsAction
        text: qsTr("Find Loops")
        shortcut: "Ctrl+L"
        enabled: root.enabledActions && root.audioLoaded && !c_musicGrid.findingLoops
        onTriggered: c_musicGrid.findLoops()
    }
    // The texts name the step ("Undo Move Sample 2"); a region's "&" is no mnemonic.
    Action {
        id: undoAction
        text: c_sampleHistory.undoText.replace(/&/g, "&&")
        shortcut: StandardKey.Undo
        enabled: root.enabledActions && c_sampleHistory.canUndo
        onTriggered: c_sampleHistory.undo()
    }
    Action {
        id: redoAction
        text: c_sampleHistory.redoText.replace(/&/g, "&&")
        shortcut: "Ctrl+Shift+Z"
        enabled: root.enabledActions && c_sampleHistory.canRedo
        onTriggered: c_sampleHistory.redo()
    }
    Shortcut {
        sequence: "Ctrl+Y"
        enabled: redoAction.enabled
        onActivated: redoAction.trigger()
    }
    Action {
        id: aboutAction
        text: qsTr("&About")
        onTriggered: root.mainWindow.showAbout()
    }
}
