import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrelle

// A menu entry that shows its action's shortcut at the right, as desktop menus do.
MenuItem {
    id: item

    Shortcut {
        id: keys
        // Only read for its text; the action itself answers the keys.
        enabled: false
        // Written-out keys only: a standard key can stand for several sequences, which a
        // single-sequence shortcut refuses with a warning; the platform writes those.
        sequence: item.action && typeof item.action.shortcut === "string" ? item.action.shortcut : ""
    }

    contentItem: RowLayout {
        spacing: 24
        Label {
            objectName: "entryText"
            Layout.fillWidth: true
            text: item.text.replace("&", "")
            color: item.enabled ? item.palette.windowText : item.palette.mid
        }
        Label {
            objectName: "shortcutText"
            text: item.action && typeof item.action.shortcut === "number"
                  ? StandardKeys.nativeText(item.action.shortcut) : keys.nativeText
            visible: text !== ""
            color: item.palette.mid
        }
    }
}
