pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Ondrelle

// The menus of one main window, over the commands of its MainActions. The bar itself is this
// document's rather than Qt Quick's MenuBar, which on Qt 6.4 leaves its state stuck after
// Escape (the next click on the title only highlights it) and opens nothing when the pointer
// moves from an open menu's title to another: a click on a title opens or closes its menu,
// and while one is open, pointing at another title opens that one instead.
Rectangle {
    id: root

    required property MainActions actions
    readonly property bool audioLoaded: actions.audioLoaded

    // The menu open from this bar, or null.
    property Menu openMenu: null
    readonly property list<Menu> menus: [fileMenu, editMenu, playbackMenu, sampleMenu, viewMenu,
        helpMenu]

    // A recent file was chosen from the File menu.
    signal recentFileChosen(string path)

    function openTitleMenu(menu, title) {
        if (openMenu === menu)
            return;
        if (openMenu)
            openMenu.dismiss();
        // In the coordinates of the item the menu lies on, which is not always this bar.
        const at = root.mapToItem(menu.parent, title.x, root.height);
        menu.x = at.x;
        menu.y = at.y;
        openMenu = menu;
        menu.open();
    }

    implicitWidth: titles.implicitWidth
    implicitHeight: Math.max(20, titles.implicitHeight)
    color: palette.window

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Qt.darker(root.palette.window, 1.2)
    }

    Row {
        id: titles
        Repeater {
            model: root.menus
            delegate: MenuBarItem {
                id: title
                required property Menu modelData
                menu: modelData
                // Pointing decides which menu is open, whatever the platform's hover hint.
                hoverEnabled: true
                // A menu disabled as a whole also greys out its title.
                enabled: menu.enabled
                highlighted: root.openMenu === menu || (hovered && root.openMenu === null)
                onClicked: {
                    if (root.openMenu === menu)
                        menu.dismiss();
                    else
                        root.openTitleMenu(menu, title);
                }
                onHoveredChanged: {
                    if (hovered && root.openMenu !== null && root.openMenu !== menu)
                        root.openTitleMenu(menu, title);
                }
            }
        }
    }

    // The menus close on a press anywhere but on this bar, whose titles decide for themselves.
    component BarMenu: WindowMenu {
        id: barMenu
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onClosed: {
            if (root.openMenu === barMenu)
                root.openMenu = null;
        }
    }

    BarMenu {
        id: fileMenu
        objectName: "fileMenu"
        title: qsTr("&File")
        ShortcutMenuItem { action: root.actions.saveSession }
        ShortcutMenuItem { action: root.actions.saveSessionAs }
        MenuSeparator {}
        ShortcutMenuItem { action: root.actions.openSession }
        WindowMenu {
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
    BarMenu {
        id: editMenu
        objectName: "editMenu"
        title: qsTr("&Edit")
        ShortcutMenuItem { action: root.actions.undo }
        ShortcutMenuItem { action: root.actions.redo }
    }
    BarMenu {
        id: playbackMenu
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
    BarMenu {
        id: sampleMenu
        objectName: "sampleMenu"
        title: qsTr("&Sample")
        enabled: root.audioLoaded
        ShortcutMenuItem { action: root.actions.addSample }
        ShortcutMenuItem { action: root.actions.duplicateSample }
        ShortcutMenuItem { action: root.actions.renameSample }
        ShortcutMenuItem { action: root.actions.removeSample }
        ShortcutMenuItem { action: root.actions.findLoops }
    }
    BarMenu {
        id: viewMenu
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
    BarMenu {
        id: helpMenu
        objectName: "helpMenu"
        title: qsTr("&Help")
        ShortcutMenuItem { action: root.actions.about }
    }
}
