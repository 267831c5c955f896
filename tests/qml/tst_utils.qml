import QtQuick
import QtTest
import "../../qml/js/utils.js" as Utils

TestCase {
    name: "Utils"

    function test_formatTime_data() {
        return [
            { tag: "61 s and 5 frames", frame: 61 * 44100 + 5, rate: 44100, expected: "01:01.00005" },
            { tag: "zero", frame: 0, rate: 48000, expected: "00:00.00000" },
            { tag: "last frame of a second", frame: 47999, rate: 48000, expected: "00:00.47999" },
            { tag: "exactly one minute", frame: 60 * 48000, rate: 48000, expected: "01:00.00000" },
            { tag: "more than 99 minutes keeps every digit", frame: 100 * 60 * 1000, rate: 1000, expected: "100:00.00000" },
            { tag: "negative frame", frame: -1, rate: 48000, expected: "00:00.00000" },
            { tag: "undefined frame", frame: undefined, rate: 48000, expected: "00:00.00000" },
            { tag: "no sample rate (nothing loaded)", frame: 1234, rate: 0, expected: "00:00.00000" }
        ];
    }
    function test_formatTime(data) {
        compare(Utils.formatTime(data.frame, data.rate), data.expected);
    }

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

    function test_parseFormattedTime_data() {
        return [
            { tag: "plain integer is a frame number", text: "48000", ok: true, frame: 48000 },
            { tag: "plain integer with blanks around", text: "  25 ", ok: true, frame: 25 },
            { tag: "zero", text: "0", ok: true, frame: 0 },
            { tag: "minutes, seconds and frames", text: "01:01.00005", ok: true, frame: 61 * 44100 + 5 },
            { tag: "seconds only, leading zero", text: "07", ok: true, frame: 7 * 44100 },
            { tag: "seconds and frames", text: "2.100", ok: true, frame: 2 * 44100 + 100 },
            { tag: "minutes and seconds", text: "3:00", ok: true, frame: 180 * 44100 },
            { tag: "what formatTime shows reads back", text: Utils.formatTime(123456789, 44100), ok: true, frame: 123456789 },
            { tag: "empty", text: "", ok: false },
            { tag: "only blanks", text: "   ", ok: false },
            { tag: "letters", text: "abc", ok: false },
            { tag: "point without digits", text: "00:05.", ok: false },
            { tag: "two colons", text: "1:2:3", ok: false },
            { tag: "trailing garbage", text: "12x", ok: false },
            { tag: "negative time form", text: "-1:00", ok: false }
        ];
    }
    function test_parseFormattedTime(data) {
        const result = { frame: -42 };
        compare(Utils.parseFormattedTime(data.text, 44100, result), data.ok);
        if (data.ok)
            compare(result.frame, data.frame);
        else
            compare(result.frame, -42, "a refused text must leave the result alone");
    }

    function test_parseFormattedTime_needsResultObject() {
        verify(!Utils.parseFormattedTime("10", 44100, null));
        verify(!Utils.parseFormattedTime("10", 44100, undefined));
        verify(!Utils.parseFormattedTime("10", 44100, 5));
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
