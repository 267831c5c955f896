import QtQuick
import QtQuick.Controls

// The menus of one main window, over the commands of its MainActions.
MenuBar {
    id: root

    required property MainActions actions
    readonly property bool audioLoaded: actions.audioLoaded

    // A menu disabled as a whole must also grey out its title in the bar.
    delegate: MenuBarItem {
        enabled: menu ? menu.enabled : true
    }

    Menu {
        objectName: "fileMenu"
        title: qsTr("&File")
        MenuItem { action: root.actions.saveSession }
        MenuItem { action: root.actions.saveSessionAs }
        MenuSeparator {}
        MenuItem { action: root.actions.openSession }
        MenuItem { action: root.actions.importAudio }
        MenuSeparator {}
        MenuItem { action: root.actions.exportSamples }
        MenuSeparator {}
        MenuItem { action: root.actions.preferences }
        MenuSeparator {}
        MenuItem { action: root.actions.closeSession }
        MenuItem { action: root.actions.newSession }
        MenuSeparator {}
        MenuItem { action: root.actions.quit }
    }
    Menu {
        objectName: "editMenu"
        title: qsTr("&Edit")
        MenuItem { action: root.actions.undo }
        MenuItem { action: root.actions.redo }
    }
    Menu {
        objectName: "playbackMenu"
        title: qsTr("&Playback")
        enabled: root.audioLoaded
        MenuItem { action: root.actions.playPause }
        MenuSeparator {}
        MenuItem { action: root.actions.loop }
        MenuSeparator {}
        MenuItem { action: root.actions.stepBack }
        MenuItem { action: root.actions.stepForward }
        MenuSeparator {}
        MenuItem { action: root.actions.longStepBack }
        MenuItem { action: root.actions.longStepForward }
    }
    Menu {
        objectName: "sampleMenu"
        title: qsTr("&Sample")
        enabled: root.audioLoaded
        MenuItem { action: root.actions.addSample }
    }
    Menu {
        objectName: "viewMenu"
        title: qsTr("&View")
        enabled: root.audioLoaded
        MenuItem { action: root.actions.zoomIn }
        MenuItem { action: root.actions.zoomOut }
        MenuSeparator {}
        MenuItem { action: root.actions.goToStart }
        MenuItem { action: root.actions.goToEnd }
        MenuItem { action: root.actions.goToSelectedSample }
        MenuItem { action: root.actions.goToPlayhead }
    }
    Menu {
        objectName: "helpMenu"
        title: qsTr("&Help")
        MenuItem { action: root.actions.about }
    }
}
