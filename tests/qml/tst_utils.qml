import QtQuick
import QtTest
import "../../qml/js/utils.js" as Utils

TestCase {
    name: "Utils"

    function test_formatBPM_data() {
        return [
            { tag: "whole number", bpm: 120, expected: "120" },
            { tag: "within a thousandth of a whole number", bpm: 119.9995, expected: "120" },
            { tag: "just above a thousandth away", bpm: 120.002, expected: "120.00" },
            { tag: "fraction gets two decimals", bpm: 97.5, expected: "97.50" },
            { tag: "rounded to two decimals", bpm: 33.3333, expected: "33.33" },
            { tag: "zero", bpm: 0, expected: "-" },
            { tag: "negative", bpm: -5, expected: "-" },
            { tag: "undefined", bpm: undefined, expected: "-" }
        ];
    }
    function test_formatBPM(data) {
        compare(Utils.formatBPM(data.bpm), data.expected);
    }

    function test_formatScaleFactor_data() {
        return [
            { tag: "quarter", s: 0.25, expected: "1:4" },
            { tag: "3.4 rounds down", s: 3.4, expected: "3:1" },
            { tag: "one", s: 1, expected: "1:1" },
            { tag: "power of two", s: 262144, expected: "262144:1" },
            { tag: "just below one rounds to 1:1", s: 0.9, expected: "1:1" },
            { tag: "below the floor", s: 0.005, expected: "-" },
            { tag: "at the floor", s: 0.01, expected: "-" },
            { tag: "zero", s: 0, expected: "-" },
            { tag: "undefined", s: undefined, expected: "-" }
        ];
    }
    function test_formatScaleFactor(data) {
        compare(Utils.formatScaleFactor(data.s), data.expected);
    }
}
