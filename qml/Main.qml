import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    width: 900
    height: 550
    visible: true
    title: qsTr("Ondrelle")
}
