import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrelle
import "js/utils.js" as Utils

// The editor of the selected sample. Every figure is computed by the sample itself; the
// controls only show its properties and hand the user's edits to it.
GridLayout {
    id: root

    property Sample sample: null
    property AudioModel audioModel: null
    // The window's edit history (SampleHistory), optional.
    property SampleHistory history: null
    // The window's TimeFormat.
    property TimeFormat timeFormat: null
    // Moves a typed start onto a beat of the music near it (the sample controller's rule).
    property SampleController sampleCtrl: null

    readonly property int audioDuration: audioModel ? audioModel.frameCount : 0
    readonly property int sampleRate: audioModel ? audioModel.sampleRate : 0
    // One width for the label column of the grid and of every page, so the pages line up
    // with the rows above them.
    readonly property real labelWidth: Math.max(nameLabel.implicitWidth, startLabel.implicitWidth,
                                                endLabel.implicitWidth, modeLabel.implicitWidth,
                                                freePage.labelWidth, beatsPage.labelWidth,
                                                bpmPage.labelWidth)

    function durationText() {
        if (!timeFormat)
            return "";
        // Read here so that the labels follow a change of format, which no argument shows.
        void timeFormat.activeStyle;
        return timeFormat.length(sample ? sample.duration : 0, sampleRate);
    }

    // Puts the keys in the name field with the whole name selected, ready to be typed over.
    function editName() {
        if (!sample)
            return;
        nameField.forceActiveFocus();
        nameField.selectAll();
    }

    function beatCountText() {
        return sample ? sample.formatBeatCount(sample.beatCount) : "-";
    }

    // Hands a rate field's internal value to the sample and lines the field up with what the
    // sample made of it: a refused or rounded value must not linger as the base of the next
    // halving or doubling.
    function writeRate(field, isBpm) {
        if (!sample)
            return;
        const current = isBpm ? sample.bpm : sample.loopsPerMinute;
        if (field.rateCountInternal === current)
            return;
        const wanted = field.rateCountInternal;
        if (isBpm)
            sample.bpm = wanted;
        else
            sample.loopsPerMinute = wanted;
        field.rateCountInternal = field.rateCount;
        if (Math.abs(field.rateCount - wanted) >= rateTolerance)
            showAdjustment(field, isBpm ? bpmChangedText() : spmChangedText());
    }

    // Figures closer than this show as the same number.
    readonly property real rateTolerance: 0.005

    // The rule that made the sample take another figure than the one typed; the length lock
    // comes first, as it leaves the length alone whatever the tempo rules say.
    function ruleText() {
        if (sample.durationLocked)
            return qsTr("the length is locked");
        if (sample.spmOnlyInteger)
            return qsTr("whole samples per minute is on");
        if (sample.bpmOnlyInteger)
            return qsTr("whole BPM is on");
        return "";
    }

    function bpmChangedText() {
        return qsTr("%1 BPM: %2").arg(Utils.formatBPM(sample.bpm)).arg(ruleText());
    }

    function spmChangedText() {
        return qsTr("%1 samples per minute: %2").arg(Utils.formatBPM(sample.loopsPerMinute))
                .arg(ruleText());
    }

    // A typed beat count is kept unless whole BPM snaps it; otherwise the tempo is what gives.
    function explainBeatCount(field, typedText, bpmBefore) {
        // Compared as the editor writes counts, so "8.0" typed is the 8 kept.
        const typed = typedText.trim();
        const typedCount = typed.indexOf("/") >= 0 ? typed : sample.formatBeatCount(Number(typed));
        if (sample.formatBeatCount(sample.beatCount) !== typedCount
                && sample.bpmOnlyInteger && !sample.durationLocked) {
            showAdjustment(field, qsTr("%1: %2").arg(sample.formatBeats(sample.beatCount)).arg(ruleText()));
        } else if (Math.abs(sample.bpm - bpmBefore) >= rateTolerance && ruleText() !== "") {
            showAdjustment(field, bpmChangedText());
        }
    }

    // Says for a few seconds, at the field, which rule changed what was typed.
    function showAdjustment(field, message) {
        if (message.length === 0)
            return;
        adjustmentTip.parent = field;
        adjustmentTip.text = message;
        adjustmentTip.open();
    }

    ToolTip {
        id: adjustmentTip
        objectName: "adjustmentTip"
        timeout: 4000
    }

    // A padlock check box for one of the sample's three locks.
    component LockBox: CheckBox {
        property Sample sample: null
        // "startLocked", "endLocked" or "durationLocked".
        property string lockName

        function sampleLock() {
            return sample ? sample[lockName] : false;
        }

        checked: sampleLock()
        text: checked ? "\u{1F512}" : "\u{1F513}"
        indicator: null
        ToolTip.visible: hovered
        ToolTip.delay: 500
        ToolTip.text: checked ? qsTr("Locked") : qsTr("Unlocked")

        onClicked: {
            if (sample)
                sample[lockName] = checked;
        }
    }

    columns: 3
    columnSpacing: 6
    rowSpacing: 4
    enabled: sample !== null

    Label {
        id: nameLabel
        Layout.preferredWidth: root.labelWidth
        text: qsTr("Name")
    }
    TextField {
        id: nameField
        objectName: "nameField"
        Layout.columnSpan: 2
        Layout.fillWidth: true
        text: root.sample ? root.sample.name : ""

        // Typing a name is one step of the edit history, from the first key to Return or
        // the loss of focus.
        property int gesture: 0

        onTextEdited: {
            if (!root.sample)
                return;
            if (root.history)
                gesture = root.history.beginGesture(gesture);
            root.sample.name = text;
        }
        onEditingFinished: {
            if (root.history)
                root.history.endGesture(gesture);
            gesture = 0;
        }
        // The name is the sample's as it is typed, so the history's keys are always its.
        Keys.onPressed: (event) => Utils.stepHistory(event, root.history)
        // Return and Escape end the edit and give the keys back to the window's shortcuts.
        onAccepted: focus = false
        Keys.onEscapePressed: focus = false
    }

    Label {
        id: startLabel
        Layout.preferredWidth: root.labelWidth
        text: qsTr("Start")
    }
    TimeInputField {
        history: root.history
        timeFormat: root.timeFormat
        id: startField
        objectName: "startField"
        Layout.fillWidth: true
        frame: root.sample ? root.sample.start : 0
        maximumFrameValue: root.sample ? root.audioDuration - root.sample.duration : 0
        sampleRate: root.sampleRate
        enabled: root.sample ? root.sample.isEditableStart : false
        onNewPositionEntered: (newFrame) => {
            if (root.sample)
                root.sample.start = root.sampleCtrl ? root.sampleCtrl.snappedFrame(newFrame)
                                                    : newFrame;
        }
    }
    LockBox {
        sample: root.sample
        objectName: "startLock"
        lockName: "startLocked"
    }

    Label {
        id: endLabel
        Layout.preferredWidth: root.labelWidth
        text: qsTr("End")
    }
    TimeInputField {
        history: root.history
        timeFormat: root.timeFormat
        id: endField
        objectName: "endField"
        Layout.fillWidth: true
        frame: root.sample ? root.sample.end : 0
        maximumFrameValue: root.audioDuration
        sampleRate: root.sampleRate
        enabled: root.sample ? root.sample.isEditableEnd : false
        onNewPositionEntered: (newFrame) => {
            if (root.sample)
                root.sample.end = newFrame;
        }
    }
    LockBox {
        sample: root.sample
        objectName: "endLock"
        lockName: "endLocked"
    }

    Label {
        id: modeLabel
        Layout.preferredWidth: root.labelWidth
        text: qsTr("Mode:")
    }
    TabBar {
        id: modeTabs
        objectName: "modeTabs"
        Layout.columnSpan: 2
        Layout.fillWidth: true
        currentIndex: root.sample ? root.sample.durationMode : 0
        onCurrentIndexChanged: {
            if (root.sample && currentIndex !== root.sample.durationMode)
                root.sample.durationMode = currentIndex;
        }

        TabButton {
            objectName: "freeTab"
            text: qsTr("Free")
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: qsTr("Manual duration (unconstrained)")
        }
        TabButton {
            objectName: "beatsTab"
            text: qsTr("Beats")
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: qsTr("Duration as a multiple of the sample's beat duration")
        }
        TabButton {
            objectName: "bpmTab"
            text: qsTr("BPM")
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: qsTr("Duration by adjusting BPM")
        }
    }

    StackLayout {
        id: pages
        objectName: "modePages"
        Layout.columnSpan: 3
        Layout.fillWidth: true
        currentIndex: modeTabs.currentIndex

        // The free page: the length is typed.
        GridLayout {
            id: freePage
            objectName: "freePage"

            readonly property real labelWidth: freeDurationLabel.implicitWidth

            columns: 3
            columnSpacing: root.columnSpacing
            rowSpacing: root.rowSpacing

            Label {
                id: freeDurationLabel
                Layout.preferredWidth: root.labelWidth
                text: qsTr("Duration")
            }
            TimeInputField {
                history: root.history
                timeFormat: root.timeFormat
                isLength: true
                objectName: "durationField"
                Layout.fillWidth: true
                frame: root.sample ? root.sample.duration : 0
                maximumFrameValue: root.sample ? root.audioDuration - root.sample.start : 0
                sampleRate: root.sampleRate
                enabled: root.sample ? root.sample.isEditableDuration : false
                onNewPositionEntered: (newFrame) => {
                    if (root.sample)
                        root.sample.duration = newFrame;
                }
            }
            LockBox {
                sample: root.sample
                objectName: "freeDurationLock"
                lockName: "durationLocked"
            }
            Item {
                Layout.columnSpan: 3
                Layout.fillHeight: true
            }
        }

        // The beat-count page: the length follows the beat count at the current tempo.
        GridLayout {
            id: beatsPage
            objectName: "beatsPage"

            readonly property real labelWidth: Math.max(beatsDurationLabel.implicitWidth,
                                                        beatsCountLabel.implicitWidth,
                                                        beatsBpmLabel.implicitWidth,
                                                        beatsSpmLabel.implicitWidth)

            columns: 3
            columnSpacing: root.columnSpacing
            rowSpacing: root.rowSpacing

            Label {
                id: beatsDurationLabel
                Layout.preferredWidth: root.labelWidth
                text: qsTr("Duration")
            }
            Label {
                objectName: "beatsDurationLabel"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.durationText()
            }
            LockBox {
                sample: root.sample
                objectName: "beatsDurationLock"
                lockName: "durationLocked"
            }

            Label {
                id: beatsCountLabel
                Layout.preferredWidth: root.labelWidth
                text: qsTr("Beats in Sample")
            }
            BeatCountField {
                history: root.history
                objectName: "beatCountField"
                Layout.columnSpan: 2
                Layout.fillWidth: true
                sample: root.sample
                onCountEntered: (field, typed, bpmBefore) => root.explainBeatCount(field, typed,
                                                                                    bpmBefore)
            }

            Label {
                id: beatsBpmLabel
                Layout.preferredWidth: root.labelWidth
                text: qsTr("Beats per Minute")
            }
            RateField {
                history: root.history
                id: beatsBpmField
                objectName: "beatsBpmField"
                Layout.fillWidth: true
                editable: false
                rateCount: root.sample ? root.sample.bpm : 0
                onRateCountInternalChanged: root.writeRate(beatsBpmField, true)
            }
            IntegerButton {
                objectName: "beatsBpmInteger"
                targetSample: root.sample
                isBpm: true
            }

            Label {
                id: beatsSpmLabel
                Layout.preferredWidth: root.labelWidth
                text: qsTr("Samples per Minute")
            }
            RateField {
                history: root.history
                id: beatsSpmField
                objectName: "beatsSpmField"
                Layout.fillWidth: true
                editable: false
                rateCount: root.sample ? root.sample.loopsPerMinute : 0
                onRateCountInternalChanged: root.writeRate(beatsSpmField, false)
            }
            IntegerButton {
                objectName: "beatsSpmInteger"
                targetSample: root.sample
                isBpm: false
            }

            Label {
                Layout.preferredWidth: root.labelWidth
                text: qsTr("BPM")
            }
            Button {
                objectName: "beatsAdjustButton"
                Layout.columnSpan: 2
                Layout.alignment: Qt.AlignRight
                text: qsTr("\u{1F52C} BPM")
                onClicked: {
                    if (root.sample)
                        root.sample.adjustBPM();
                }
            }
        }

        // The tempo page: the length follows a typed BPM or samples per minute.
        GridLayout {
            id: bpmPage
            objectName: "bpmPage"

            readonly property real labelWidth: Math.max(bpmDurationLabel.implicitWidth,
                                                        bpmCountLabel.implicitWidth,
                                                        bpmBpmLabel.implicitWidth,
                                                        bpmSpmLabel.implicitWidth)

            columns: 3
            columnSpacing: root.columnSpacing
            rowSpacing: root.rowSpacing

            Label {
                id: bpmDurationLabel
                Layout.preferredWidth: root.labelWidth
                text: qsTr("Duration")
            }
            Label {
                objectName: "bpmDurationLabel"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.durationText()
            }
            LockBox {
                sample: root.sample
                objectName: "bpmDurationLock"
                lockName: "durationLocked"
            }

            Label {
                id: bpmCountLabel
                Layout.preferredWidth: root.labelWidth
                text: qsTr("Beats in Sample")
            }
            Label {
                objectName: "bpmBeatCountLabel"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.beatCountText()
            }
            Item {}

            Label {
                id: bpmBpmLabel
                Layout.preferredWidth: root.labelWidth
                text: qsTr("Beats per Minute")
            }
            RateField {
                history: root.history
                id: bpmBpmField
                objectName: "bpmBpmField"
                Layout.fillWidth: true
                rateCount: root.sample ? root.sample.bpm : 0
                onRateCountInternalChanged: root.writeRate(bpmBpmField, true)
            }
            IntegerButton {
                objectName: "bpmBpmInteger"
                targetSample: root.sample
                isBpm: true
            }

            Label {
                id: bpmSpmLabel
                Layout.preferredWidth: root.labelWidth
                text: qsTr("Samples per Minute")
            }
            RateField {
                history: root.history
                id: bpmSpmField
                objectName: "bpmSpmField"
                Layout.fillWidth: true
                rateCount: root.sample ? root.sample.loopsPerMinute : 0
                onRateCountInternalChanged: root.writeRate(bpmSpmField, false)
            }
            IntegerButton {
                objectName: "bpmSpmInteger"
                targetSample: root.sample
                isBpm: false
            }

            Label {
                Layout.preferredWidth: root.labelWidth
                text: qsTr("BPM")
            }
            Button {
                objectName: "bpmAdjustButton"
                Layout.columnSpan: 2
                Layout.alignment: Qt.AlignRight
                text: qsTr("\u{1F52C} BPM")
                onClicked: {
                    if (root.sample)
                        root.sample.adjustBPM();
                }
            }
        }
    }
}
