import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrelle

// The persistent preferences. Every control writes its setting the moment it changes; the
// settings broadcast the change, so the views and the exporters of every window follow.
ApplicationWindow {
    id: preferencesWindow

    property var main: null
    // Only for the description of the template placeholders.
    property SamplesExporter samplesExporter: null
    readonly property int margin: 5

    // Index i is entry i of the format table, whose value the settings store.
    readonly property var formatNames: ExportFormats.names
    readonly property var sampleRates: ExportFormats.sampleRates

    readonly property InteractionSettings interaction: OndrelleSettings.interaction
    readonly property DisplaySettings display: OndrelleSettings.display
    readonly property ExportSettings exportSettings: OndrelleSettings.exportSettings

    function formatExtension(format) {
        return ExportFormats.nameSuffix(format);
    }

    title: qsTr("Preferences")
    // The layout is checked at this width; narrower would cut texts.
    width: 600
    minimumWidth: 600
    // Everything at once; a shorter window (a small screen) scrolls the groups and keeps
    // Close in sight.
    height: content.implicitHeight + closeButton.implicitHeight + 3 * margin
    minimumHeight: closeButton.implicitHeight + 120
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    modality: Qt.ApplicationModal
    visible: false

    onVisibleChanged: {
        if (!visible && main)
            main.enabledActions = true;
    }

    Action {
        text: qsTr("Close")
        shortcut: "Escape"
        onTriggered: preferencesWindow.close()
    }

    ScrollView {
        id: scroller
        objectName: "preferencesScroller"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: closeButton.top
        anchors.margins: preferencesWindow.margin
        contentWidth: availableWidth
        contentHeight: content.implicitHeight
        clip: true

        ColumnLayout {
            id: content
            objectName: "preferencesContent"
            width: scroller.availableWidth
            spacing: 10

            GroupBox {
                title: qsTr("Interaction")
                Layout.fillWidth: true

                GridLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    columns: 2

                    Label {
                        text: qsTr("Zoom centered on")
                    }
                    ComboBox {
                        objectName: "zoomModeBox"
                        Layout.fillWidth: true
                        model: [qsTr("Mouse"), qsTr("Center"), qsTr("Head")]
                        currentIndex: preferencesWindow.interaction.zoomMode
                        onActivated: (index) => preferencesWindow.interaction.zoomMode = index
                    }

                    CheckBox {
                        objectName: "focusOnSelectedBox"
                        Layout.columnSpan: 2
                        text: qsTr("Focus on a sample when selected")
                        checked: preferencesWindow.interaction.focusOnSelectedSample
                        onClicked: preferencesWindow.interaction.focusOnSelectedSample = checked
                    }

                    CheckBox {
                        objectName: "snapToGridBox"
                        Layout.columnSpan: 2
                        text: qsTr("Snap regions to the beat grid")
                        checked: preferencesWindow.interaction.snapToGrid
                        onClicked: preferencesWindow.interaction.snapToGrid = checked
                    }
                }
            }

            GroupBox {
                title: qsTr("Display")
                Layout.fillWidth: true

                GridLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    columns: 2

                    CheckBox {
                        objectName: "waveformAutoBox"
                        Layout.columnSpan: 2
                        text: qsTr("Waveform color match the system theme")
                        checked: preferencesWindow.display.waveformColorAuto
                        onClicked: preferencesWindow.display.waveformColorAuto = checked
                    }
                    ColorSettingRow {
                        id: waveformColorRow
                        objectName: "waveformColorRow"
                        Layout.columnSpan: 2
                        Layout.fillWidth: true
                        label: qsTr("Waveform color…")
                        enabled: !preferencesWindow.display.waveformColorAuto
                        targetColor: preferencesWindow.display.waveformColor
                        onTargetColorChanged: {
                            if (!Qt.colorEqual(targetColor, preferencesWindow.display.waveformColor))
                                preferencesWindow.display.waveformColor = targetColor;
                            // A picked colour is assigned inside the row; the row must go on
                            // showing the stored colour when another window changes it.
                            targetColor = Qt.binding(() => preferencesWindow.display.waveformColor);
                        }
                    }

                    CheckBox {
                        objectName: "tailAutoBox"
                        Layout.columnSpan: 2
                        text: qsTr("Sample waveform color match the system theme")
                        checked: preferencesWindow.display.tailColorAuto
                        onClicked: preferencesWindow.display.tailColorAuto = checked
                    }
                    ColorSettingRow {
                        id: tailColorRow
                        objectName: "tailColorRow"
                        Layout.columnSpan: 2
                        Layout.fillWidth: true
                        label: qsTr("Sample tail color…")
                        enabled: !preferencesWindow.display.tailColorAuto
                        targetColor: preferencesWindow.display.tailColor
                        onTargetColorChanged: {
                            if (!Qt.colorEqual(targetColor, preferencesWindow.display.tailColor))
                                preferencesWindow.display.tailColor = targetColor;
                            targetColor = Qt.binding(() => preferencesWindow.display.tailColor);
                        }
                    }

                    Label {
                        text: qsTr("Time display")
                    }
                    ComboBox {
                        objectName: "timeFormatBox"
                        Layout.fillWidth: true
                        // In the order of TimeFormat's styles.
                        model: [qsTr("Minutes:seconds.milliseconds"), qsTr("Minutes:seconds.frames"),
                                qsTr("Bars.beats")]
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                        ToolTip.text: qsTr("Bars and beats where the music has a steady beat, minutes and seconds elsewhere")
                        currentIndex: preferencesWindow.display.timeFormat
                        onActivated: (index) => preferencesWindow.display.timeFormat = index
                    }

                    Label {
                        text: qsTr("Sample tail length")
                    }
                    SpinBox {
                        objectName: "tailLengthBox"
                        from: 0
                        to: 10
                        stepSize: 1
                        value: preferencesWindow.display.tailLength
                        onValueModified: preferencesWindow.display.tailLength = value
                    }
                }
            }

            GroupBox {
                title: qsTr("Export")
                Layout.fillWidth: true

                GridLayout {
                    id: exportGrid
                    anchors.left: parent.left
                    anchors.right: parent.right
                    columns: 3

                    // Relative widths 2 : 5 : 1 of the space left between the spacings.
                    readonly property real unit: (width - 2 * columnSpacing) / 8

                    Label {
                        Layout.preferredWidth: Math.max(exportGrid.unit * 2, implicitWidth)
                        text: qsTr("Format")
                    }
                    ComboBox {
                        id: formatBox
                        objectName: "formatBox"
                        Layout.columnSpan: 2
                        Layout.fillWidth: true
                        model: preferencesWindow.formatNames
                        currentIndex: ExportFormats.indexOf(preferencesWindow.exportSettings.format)
                        onActivated: (index) => preferencesWindow.exportSettings.format
                                     = ExportFormats.valueAt(index)
                    }

                    Label {
                        // Never cut short (French reads longer): the field gives way.
                        Layout.preferredWidth: Math.max(exportGrid.unit * 2, implicitWidth)
                        text: qsTr("Filename template")
                    }
                    TextField {
                        objectName: "templateField"
                        Layout.fillWidth: true
                        Layout.preferredWidth: exportGrid.unit * 5
                        text: preferencesWindow.exportSettings.filenameTemplate
                        onTextEdited: preferencesWindow.exportSettings.filenameTemplate = text
                    }
                    Label {
                        objectName: "extensionLabel"
                        // Never cut short: the field gives way.
                        Layout.preferredWidth: Math.max(exportGrid.unit, implicitWidth)
                        text: preferencesWindow.formatExtension(preferencesWindow.exportSettings.format)
                    }

                    Label {
                        objectName: "placeholderHelp"
                        Layout.columnSpan: 3
                        Layout.fillWidth: true
                        // Wrapped text: its one-line width must not widen the group.
                        Layout.preferredWidth: exportGrid.unit
                        wrapMode: Text.WordWrap
                        text: qsTr("Placeholders: ")
                              + (preferencesWindow.samplesExporter
                                 ? preferencesWindow.samplesExporter.templatePlaceholdersDescription() : "")
                    }

                    Label {
                        Layout.preferredWidth: Math.max(exportGrid.unit * 2, implicitWidth)
                        text: qsTr("Sample rate (Hz)")
                    }
                    ComboBox {
                        objectName: "rateBox"
                        Layout.columnSpan: 2
                        Layout.fillWidth: true
                        model: ExportFormats.sampleRateNames
                        currentIndex: ExportFormats.rateIndexOf(preferencesWindow.exportSettings.sampleRate)
                        onActivated: (index) => preferencesWindow.exportSettings.sampleRate
                                     = preferencesWindow.sampleRates[index]
                    }

                    Label {
                        Layout.preferredWidth: Math.max(exportGrid.unit * 2, implicitWidth)
                        text: qsTr("Ogg Vorbis quality")
                    }
                    SpinBox {
                        objectName: "oggQualityBox"
                        Layout.columnSpan: 2
                        from: 0
                        to: 10
                        stepSize: 1
                        value: preferencesWindow.exportSettings.oggQuality
                        onValueModified: preferencesWindow.exportSettings.oggQuality = value
                    }

                    CheckBox {
                        objectName: "loopMetadataBox"
                        Layout.columnSpan: 3
                        Layout.fillWidth: true
                        // Its one-line width must not widen the group in a longer language.
                        Layout.preferredWidth: exportGrid.unit
                        text: qsTr("Write loop points and tempo into exported files")
                        checked: preferencesWindow.exportSettings.writeLoopMetadata
                        onClicked: preferencesWindow.exportSettings.writeLoopMetadata = checked
                    }
                    CheckBox {
                        objectName: "keepLevelBox"
                        Layout.columnSpan: 3
                        Layout.fillWidth: true
                        Layout.preferredWidth: exportGrid.unit
                        text: qsTr("Keep the source level")
                        checked: preferencesWindow.exportSettings.keepSourceLevel
                        onClicked: preferencesWindow.exportSettings.keepSourceLevel = checked
                    }
                    CheckBox {
                        objectName: "dither16Box"
                        Layout.columnSpan: 3
                        Layout.fillWidth: true
                        Layout.preferredWidth: exportGrid.unit
                        text: qsTr("Dither 16-bit exports")
                        checked: preferencesWindow.exportSettings.dither16
                        onClicked: preferencesWindow.exportSettings.dither16 = checked
                    }
                }
            }
        }
    }

    Button {
        id: closeButton
        objectName: "closeButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: preferencesWindow.margin
        text: qsTr("Close")
        onClicked: preferencesWindow.close()
    }
}
