import QtQuick
import QtQuick.Controls
import QtTest
import "../../qml"

Item {
    id: root
    width: 400
    height: 200

    Component {
        id: fieldComponent
        TimeInputField {
            width: 200
            timeFormat: c_timeFormat
        }
    }

    // Takes the focus away from the field, as a click elsewhere would.
    TextField {
        id: elsewhere
        y: 100
    }

    SignalSpy {
        id: enteredSpy
        signalName: "newPositionEntered"
    }

    TestCase {
        name: "TimeInputField"
        when: windowShown

        // The cases below type and read the frame offsets of the frame format; the default
        // format has cases of its own at the end.
        function init() {
            c_timeFormat.style = 1; // minutes, seconds and frames
        }

        function createField(properties) {
            const field = createTemporaryObject(fieldComponent, root, properties);
            verify(field !== null);
            enteredSpy.clear();
            enteredSpy.target = field;
            return field;
        }

        function test_showsModelValueWhileUnfocused() {
            const field = createField({ frame: 61 * 48000 + 5, sampleRate: 48000 });
            compare(field.text, "01:01.00005");
            field.frame = 48000;
            compare(field.text, "00:01.00000");
            compare(field.internalFrame, 48000);
        }

        function test_arrowSteps_data() {
            const rate = 48000;
            const start = 2 * 60 * rate + 30 * rate; // 02:30.00000
            return [
                { tag: "minutes, up", cursor: 1, key: Qt.Key_Up, mods: Qt.NoModifier, max: 0, expected: start + 60 * rate },
                { tag: "minutes, down", cursor: 0, key: Qt.Key_Down, mods: Qt.NoModifier, max: 0, expected: start - 60 * rate },
                { tag: "seconds, up", cursor: 4, key: Qt.Key_Up, mods: Qt.NoModifier, max: 0, expected: start + rate },
                { tag: "seconds, down with Control", cursor: 3, key: Qt.Key_Down, mods: Qt.ControlModifier, max: 0, expected: start - 10 * rate },
                { tag: "tenths, up", cursor: 6, key: Qt.Key_Up, mods: Qt.NoModifier, max: 0, expected: start + rate / 10 },
                { tag: "tenths, up with Control", cursor: 9, key: Qt.Key_Up, mods: Qt.ControlModifier, max: 0, expected: start + rate },
                { tag: "last digits step nothing", cursor: 10, key: Qt.Key_Up, mods: Qt.NoModifier, max: 0, expected: start },
                { tag: "seconds, no maximum means no upper clamp", cursor: 4, key: Qt.Key_Up, mods: Qt.ControlModifier, max: 0, expected: start + 10 * rate },
                { tag: "seconds, clamped to the maximum", cursor: 4, key: Qt.Key_Up, mods: Qt.ControlModifier, max: start + 3 * rate, expected: start + 3 * rate },
                { tag: "minutes, clamped at zero", cursor: 1, key: Qt.Key_Down, mods: Qt.ControlModifier, max: 0, expected: 0 }
            ];
        }
        function test_arrowSteps(data) {
            const rate = 48000;
            const field = createField({ frame: 2 * 60 * rate + 30 * rate, sampleRate: rate,
                                        maximumFrameValue: data.max });
            field.forceActiveFocus();
            field.cursorPosition = data.cursor;
            keyClick(data.key, data.mods);
            compare(field.internalFrame, data.expected);
            compare(field.text, c_timeFormat.position(data.expected, rate));
            compare(field.cursorPosition, data.cursor, "the cursor stays where it was");
            if (data.expected === field.frame) {
                compare(enteredSpy.count, 0);
            } else {
                compare(enteredSpy.count, 1);
                compare(enteredSpy.signalArguments[0][0], data.expected);
            }
        }

        function test_arrowStepsAccumulateFromEditedValue() {
            const field = createField({ frame: 0, sampleRate: 1000 });
            field.forceActiveFocus();
            field.cursorPosition = 4;
            keyClick(Qt.Key_Up);
            keyClick(Qt.Key_Up);
            compare(field.internalFrame, 2000, "the model not following must not lose a step");
            compare(enteredSpy.count, 2);
        }

        function test_typedValue_data() {
            const rate = 44100;
            return [
                { tag: "minutes, seconds and frames", typed: "0101" + "00005", max: 10 * 60 * rate, accepted: true, frame: 61 * rate + 5 },
                { tag: "round-trips the shown frame offset", typed: "0000" + "22050", max: 10 * 60 * rate, accepted: true, frame: 22050 },
                { tag: "above the maximum reverts", typed: "0200" + "00000", max: 60 * rate, accepted: false },
                { tag: "maximum itself is accepted", typed: "0100" + "00000", max: 60 * rate, accepted: true, frame: 60 * rate }
            ];
        }
        function test_typedValue(data) {
            const rate = 44100;
            const field = createField({ frame: 12345, sampleRate: rate, maximumFrameValue: data.max });
            field.forceActiveFocus();
            field.selectAll();
            keySequence("Backspace");
            field.cursorPosition = 0;
            for (const digit of data.typed)
                keyClick(digit);
            keyClick(Qt.Key_Return);
            verify(!field.activeFocus, "Return gives the keys back");
            if (data.accepted) {
                compare(enteredSpy.count, 1);
                compare(enteredSpy.signalArguments[0][0], data.frame);
                field.frame = data.frame; // the model follows
                compare(field.internalFrame, data.frame);
                compare(field.text, c_timeFormat.position(data.frame, rate));
            } else {
                compare(enteredSpy.count, 0);
                compare(field.internalFrame, 12345);
                compare(field.text, c_timeFormat.position(12345, rate));
            }
        }

        function test_returnThenFocusLossWritesOnce() {
            const field = createField({ frame: 0, sampleRate: 1000, maximumFrameValue: 100000 });
            field.forceActiveFocus();
            field.text = "00:05.00000";
            keyClick(Qt.Key_Return);
            compare(enteredSpy.count, 1);
            field.frame = 5000; // the model follows
            elsewhere.forceActiveFocus();
            compare(enteredSpy.count, 1, "leaving the field must not write the same value again");
        }

        function test_unparsableTextRevertsOnFocusLoss() {
            const field = createField({ frame: 3000, sampleRate: 1000, maximumFrameValue: 100000 });
            field.forceActiveFocus();
            field.cursorPosition = 0;
            keyClick(Qt.Key_Delete);
            keyClick(Qt.Key_Delete);
            elsewhere.forceActiveFocus();
            compare(enteredSpy.count, 0);
            compare(field.text, "00:03.00000");
        }

        function test_modelChangeWhileFocusedLeavesTextAlone() {
            const field = createField({ frame: 0, sampleRate: 1000 });
            field.forceActiveFocus();
            field.frame = 7000;
            compare(field.text, "00:00.00000");
            elsewhere.forceActiveFocus();
            compare(field.text, "00:07.00000");
        }

        function test_readOnlyFieldNeverWritesItsStaleText() {
            const field = createField({ frame: 1000, sampleRate: 1000, maximumFrameValue: 100000,
                                        readOnly: true });
            field.forceActiveFocus();
            field.frame = 4000; // the playhead moves on while the field is focused
            keyClick(Qt.Key_Up);
            keyClick(Qt.Key_Return);
            elsewhere.forceActiveFocus();
            compare(enteredSpy.count, 0);
            compare(field.text, "00:04.00000");
        }

        function test_defaultFormatShowsAndReadsMilliseconds() {
            c_timeFormat.style = 0;
            const rate = 44100;
            const field = createField({ frame: 61 * rate + 2205, sampleRate: rate,
                                        maximumFrameValue: 10 * 60 * rate });
            compare(field.text, "01:01.050");
            field.forceActiveFocus();
            field.selectAll();
            keySequence("Backspace");
            field.cursorPosition = 0;
            for (const digit of "0002" + "500")
                keyClick(digit);
            keyClick(Qt.Key_Return);
            compare(enteredSpy.count, 1);
            compare(enteredSpy.signalArguments[0][0], 2.5 * rate);
            field.frame = 2.5 * rate; // the model follows
            compare(field.text, "00:02.500");
        }

        function test_followsAChangeOfFormat() {
            c_timeFormat.style = 0;
            const field = createField({ frame: 21000, sampleRate: 44100 });
            compare(field.text, "00:00.476");
            c_timeFormat.style = 1;
            compare(field.text, "00:00.21000");
        }
    }
}
