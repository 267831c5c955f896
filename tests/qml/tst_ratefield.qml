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
        RateField {
            width: 300
        }
    }

    // Takes the focus away from the field, as a click elsewhere would.
    TextField {
        id: elsewhere
        y: 100
    }

    TestCase {
        name: "RateField"
        when: windowShown

        function createField(properties) {
            const field = createTemporaryObject(fieldComponent, root, properties);
            verify(field !== null);
            return field;
        }

        function child(field, name) {
            const found = findChild(field, name);
            verify(found !== null, name);
            return found;
        }

        function test_display_data() {
            return [
                { tag: "within a thousandth of 120, editable", rate: 120.0004, editable: true, expected: "120" },
                { tag: "within a thousandth of 120, read-only", rate: 119.9996, editable: false, expected: "120" },
                { tag: "zero, editable", rate: 0, editable: true, expected: "-" },
                { tag: "zero, read-only", rate: 0, editable: false, expected: "-" },
                { tag: "fraction, editable", rate: 97.5, editable: true, expected: "97.50" },
                { tag: "fraction, read-only", rate: 97.5, editable: false, expected: "97.50" }
            ];
        }
        function test_display(data) {
            const field = createField({ rateCount: data.rate, editable: data.editable });
            const shown = child(field, data.editable ? "rateInput" : "rateLabel");
            const hidden = child(field, data.editable ? "rateLabel" : "rateInput");
            verify(shown.visible);
            verify(!hidden.visible);
            compare(shown.text, data.expected);
        }

        function test_buttonsWorkOnAReadOnlyField_data() {
            return [
                { tag: "halve", button: "halveButton", expected: 60 },
                { tag: "double", button: "doubleButton", expected: 240 }
            ];
        }
        function test_buttonsWorkOnAReadOnlyField(data) {
            const field = createField({ rateCount: 120, editable: false });
            mouseClick(child(field, data.button));
            compare(field.rateCountInternal, data.expected);
            // Nothing wrote the model back here, so the field still shows the model.
            compare(child(field, "rateLabel").text, "120");
            field.rateCount = data.expected;
            compare(child(field, "rateLabel").text, String(data.expected));
        }

        function test_internalValueFollowsTheModel() {
            const field = createField({ rateCount: 90 });
            mouseClick(child(field, "halveButton"));
            compare(field.rateCountInternal, 45);
            field.rateCount = 100;
            compare(field.rateCountInternal, 100);
            compare(child(field, "rateInput").text, "100");
        }

        function test_typing_data() {
            return [
                { tag: "decimal", typed: "97.5", expected: 97.5 },
                { tag: "decimal comma", typed: "97,5", expected: 97.5 },
                { tag: "whole number", typed: "128", expected: 128 },
                { tag: "letters revert", typed: "fast", expected: 120 },
                { tag: "negative reverts", typed: "-4", expected: 120 },
                { tag: "empty reverts", typed: "", expected: 120 }
            ];
        }
        function test_typing(data) {
            const field = createField({ rateCount: 120 });
            const input = child(field, "rateInput");
            input.forceActiveFocus();
            input.selectAll();
            keyClick(Qt.Key_Delete);
            for (let i = 0; i < data.typed.length; ++i)
                keyClick(data.typed[i]);
            keyClick(Qt.Key_Return);
            compare(field.rateCountInternal, data.expected);
            // Until the owner writes the model, the field shows the model's value.
            compare(input.text, "120");
        }

        function test_leavingWithoutTypingKeepsTheExactValue() {
            const field = createField({ rateCount: 97.123456 });
            const input = child(field, "rateInput");
            input.forceActiveFocus();
            elsewhere.forceActiveFocus();
            compare(field.rateCountInternal, 97.123456);
            compare(input.text, "97.12");
        }
    }
}
