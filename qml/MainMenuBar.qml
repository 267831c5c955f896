import QtQuick
import QtQuick.Controls
import Ondrelle 1.0

// The menus of one main window, over the commands of its MainActions.
MenuBar {
    id: root

    required property MainActions actions
    readonly property bool audioLoaded: actions.audioLoaded

    // A recent file was chosen from the File menu.
    signal recentFileChosen(string path)

    // A menu disabled as a whole must also grey out its title in the bar.
    delegate: MenuBarItem {
        enabled: menu ? menu.enabled : true
    }

    Menu {
        objectName: "fileMenu"
        title: qsTr("&File")
        ShortcutMenuItem { action: root.actions.saveSession }
        ShortcutMenuItem { action: root.actions.saveSessionAs }
        MenuSeparator {}
        ShortcutMenuItem { action: root.actions.openSession }
        Menu {
            id: recentMenu
            objectName: "recentMenu"
            title: qsTr("Open Recent")
            enabled: RecentFiles.files.length > 0
            FontMetrics {
                id: recentMetrics
                font: recentMenu.font
            }
            Instantiator {
                model: RecentFiles.files
                delegate: MenuItem {
                    id: recentItem
                    required property string modelData
                    // Long paths keep the file name and lose the middle of their folders.
                    text: RecentFiles.displayText(modelData, font,
                                                  recentMetrics.averageCharacterWidth * 60)
                    ToolTip.visible: hovered && text !== modelData
                    ToolTip.delay: 500
                    ToolTip.text: modelData
                    onTriggered: root.recentFileChosen(modelData)
                }
                onObjectAdded: (index, object) => recentMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => recentMenu.removeItem(object)
            }
        }
        ShortcutMenuItem { action: root.actions.importAudio }
        MenuSeparator {}
        ShortcutMenuItem { action: root.actions.exportSamples }
        MenuSeparator {}
        ShortcutMenuItem { action: root.actions.preferences }
        MenuSeparator {}
        ShortcutMenuItem { action: root.actions.closeSession }
        ShortcutMenuItem { action: root.actions.newSession }
        MenuSeparator {}
        ShortcutMenuItem { action: root.actions.quit }
    }
    Menu {
        objectName: "editMenu"
        title: qsTr("&Edit")
        ShortcutMenuItem { action: root.actions.undo }
        ShortcutMenuItem { action: root.actions.redo }
    }
    Menu {
        objectName: "playbackMenu"
        title: qsTr("&Playback")
        enabled: root.audioLoaded
        ShortcutMenuItem { action: root.actions.playPause }
        MenuSeparator {}
        ShortcutMenuItem { action: root.actions.loop }
        MenuSeparator {}
        ShortcutMenuItem { action: root.actions.stepBack }
        ShortcutMenuItem { action: root.actions.stepForward }
        MenuSeparator {}
        ShortcutMenuItem { action: root.actions.longStepBack }
        ShortcutMenuItem { action: root.actions.longStepForward }
    }
    Menu {
        objectName: "sampleMenu"
        title: qsTr("&Sample")
        enabled: root.audioLoaded
        ShortcutMenuItem { action: root.actions.addSample }
        ShortcutMenuItem { action: root.actions.duplicateSample }
        ShortcutMenuItem { action: root.actions.renameSample }
        ShortcutMenuItem { action: root.actions.removeSample }
        ShortcutMenuItem { action: root.actions.findLoops }
    }
    Menu {
        objectName: "viewMenu"
        title: qsTr("&View")
        enabled: root.audioLoaded
        ShortcutMenuItem { action: root.actions.zoomIn }
        ShortcutMenuItem { action: root.actions.zoomOut }
        ShortcutMenuItem { action: root.actions.fitWhole }
        MenuSeparator {}
        ShortcutMenuItem { action: root.actions.goToStart }
        ShortcutMenuItem { action: root.actions.goToEnd }
        ShortcutMenuItem { action: root.actions.goToSelectedSample }
        ShortcutMenuItem { action: root.actions.goToPlayhead }
    }
    Menu {
        objectName: "helpMenu"
        title: qsTr("&Help")
        ShortcutMenuItem { action: root.actions.about }
    }
}
