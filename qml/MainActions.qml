import QtQuick
import QtQuick.Controls
import Ondrelle

// The commands of one main window, for its menus and keyboard shortcuts. What they open (file
// dialogs, confirmations, tool windows) is the window's; the native objects are its project's.
Item {
    id: root

    // The Main window; a type here would make the two documents depend on each other.
    required property var mainWindow
    required property ProjectContext project
    required property WindowManager windowManager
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
        root.project.playerModel.position = root.project.playerModel.position + frames;
    }

    Action {
        id: newSessionAction
        text: qsTr("New Session")
        shortcut: StandardKey.New // qmllint disable unqualified
        onTriggered: root.windowManager.createNewWindow()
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
        shortcut: StandardKey.Preferences // qmllint disable unqualified
        enabled: root.enabledActions
        onTriggered: root.mainWindow.showToolWindow(root.mainWindow.preferencesWindow)
    }
    Action {
        id: quitAction
        text: qsTr("Quit")
        shortcut: StandardKey.Quit // qmllint disable unqualified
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
        shortcut: StandardKey.Save // qmllint disable unqualified
        enabled: root.enabledActions && !root.project.sessionManager.isEmpty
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
        shortcut: StandardKey.Open // qmllint disable unqualified
        onTriggered: root.mainWindow.openSession()
    }
    Action {
        id: exportAction
        text: qsTr("Export...")
        enabled: root.enabledActions && root.audioLoaded && !root.project.sampleListModel.empty
        onTriggered: root.mainWindow.showToolWindow(root.mainWindow.exportWindow)
    }
    Action {
        id: zoomInAction
        text: qsTr("Zoom In")
        shortcut: "Ctrl++"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: root.project.viewportController.zoomIn(root.zoomView.width)
    }
    Action {
        id: zoomOutAction
        text: qsTr("Zoom Out")
        shortcut: "Ctrl+-"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: root.project.viewportController.zoomOut(root.zoomView.width)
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
        onTriggered: root.project.viewportController.resetView(root.zoomView.width)
    }
    Action {
        id: goToStartAction
        text: qsTr("Go to start")
        shortcut: "Home"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: {
            root.project.playerModel.position = 0;
            root.project.viewportController.scrollToPosition(0);
        }
    }
    Action {
        id: goToEndAction
        text: qsTr("Go to end")
        shortcut: "End"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: {
            root.project.playerModel.position = root.project.audioModel.frameCount;
            root.project.viewportController.scrollToPosition(root.project.audioModel.frameCount);
        }
    }
    Action {
        id: goToSelectedSampleAction
        text: qsTr("Go to selected sample")
        shortcut: "S"
        enabled: root.enabledActions && root.project.sampleListModel.hasSelectedSample && root.audioLoaded
        onTriggered: root.project.sampleListModel.focusOnSelectedSample()
    }
    Action {
        id: goToPlayheadAction
        text: qsTr("Go to playhead")
        shortcut: "H"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: root.project.viewportController.scrollToPosition(root.project.playerModel.position)
    }
    Action {
        id: playPauseAction
        text: qsTr("Play / Pause")
        shortcut: "Space"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: {
            if (root.project.playerModel.playing)
                root.project.playerModel.pause();
            else
                root.project.playerModel.play();
        }
    }
    Action {
        id: stepBackAction
        text: qsTr("Step Back")
        shortcut: "Left"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: root.stepPlayhead(-Math.floor(root.project.audioModel.sampleRate / 2))
    }
    Action {
        id: stepForwardAction
        text: qsTr("Step Forward")
        shortcut: "Right"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: root.stepPlayhead(Math.floor(root.project.audioModel.sampleRate / 2))
    }
    Action {
        id: longStepBackAction
        text: qsTr("Long Step Back")
        shortcut: "Ctrl+Left"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: root.stepPlayhead(-2 * root.project.audioModel.sampleRate)
    }
    Action {
        id: longStepForwardAction
        text: qsTr("Long Step Forward")
        shortcut: "Ctrl+Right"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: root.stepPlayhead(2 * root.project.audioModel.sampleRate)
    }
    Action {
        id: loopAction
        text: qsTr("Loop")
        shortcut: "L"
        enabled: root.enabledActions && root.audioLoaded
        onTriggered: root.project.playerModel.toggleLoop()
    }
    Action {
        id: findLoopsAction
        text: qsTr("Find Loops")
        shortcut: "Ctrl+L"
        enabled: root.enabledActions && root.audioLoaded && !root.project.musicGrid.findingLoops
        onTriggered: root.project.musicGrid.findLoops()
    }
    // The texts name the step ("Undo Move Sample 2"); a region's "&" is no mnemonic.
    Action {
        id: undoAction
        text: root.project.sampleHistory.undoText.replace(/&/g, "&&")
        shortcut: StandardKey.Undo // qmllint disable unqualified
        enabled: root.enabledActions && root.project.sampleHistory.canUndo
        onTriggered: root.project.sampleHistory.undo()
    }
    Action {
        id: redoAction
        text: root.project.sampleHistory.redoText.replace(/&/g, "&&")
        shortcut: "Ctrl+Shift+Z"
        enabled: root.enabledActions && root.project.sampleHistory.canRedo
        onTriggered: root.project.sampleHistory.redo()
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
