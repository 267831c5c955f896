import QtQuick
import QtQuick.Controls

// A menu of the window's menu bar, as wide as its widest entry with that entry's keys: the
// style's fixed width would print long entries ("Undo Change Beats of Sample 1") over their
// keys. The width follows the entries' texts, which change while the menu is closed.
Menu {
    id: menu

    width: {
        let widest = implicitWidth;
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i);
            if (entry)
                widest = Math.max(widest, entry.implicitWidth + leftPadding + rightPadding);
        }
        return Math.ceil(widest);
    }
}
