/*
 * Checks how an exported file gets its name, from tables of inputs and the exact results wanted.
 * The tables go from the parts to the whole: cleaning one placeholder's value, cleaning a complete
 * name, spotting reserved device names, filling in a template, and telling whether two paths would
 * be stored as the same file. Qt Test runs each test once per row of the _data slot that shares
 * its name, so a new case is normally just a new row. No state is shared between rows, and no file
 * is written.
 */
#include "export/FileNameTemplate.h"

#include "samples/Sample.h"

#include <QTest>

class tst_FileNameTemplate : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the table by name: the slot's own name plus _data. Renaming one without the
    // other leaves QFETCH with no data to fetch.
    void placeholderValue_data();
    void placeholderValue();
    void fileName_data();
    void fileName();
    void reservedNames_data();
    void reservedNames();
    void substitution_data();
    void substitution();
    void storedNames_data();
    void storedNames();
};

void tst_FileNameTemplate::placeholderValue_data()
{
    // Column names and types must match the QFETCH lines of the test, which look them up by string
    // at run time.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain name unchanged") << u"Sample 1"_qs << u"Sample 1"_qs;
    QTest::newRow("slash and colon") << u"a/b:c"_qs << u"a_b_c"_qs;
    QTest::newRow("backslash") << u"a\\b"_qs << u"a_b"_qs;
    // Nine characters in, nine underscores out: each is replaced one for one, and a run is not
    // collapsed.
    QTest::newRow("every forbidden character") << u"\\/:*?\"<>|"_qs << u"_________"_qs;
    QTest::newRow("surrounding blanks trimmed") << u"  kick  "_qs << u"kick"_qs;
    // Trimming has to come before control characters are replaced; the other way round this would
    // give _kick_. Compare the inner newline below, which does become an underscore.
    QTest::newRow("tabs and newlines trimmed") << u"\tkick\n"_qs << u"kick"_qs;
    QTest::newRow("inner blanks kept") << u"a  b"_qs << u"a  b"_qs;
    // A value never ends up empty: with nothing left after trimming, a single underscore stands
    // in.
    QTest::newRow("only blanks") << u"   "_qs << u"_"_qs;
    QTest::newRow("empty") << QString() << u"_"_qs;
    QTest::newRow("slash between blanks") << u" / "_qs << u"_"_qs;
    QTest::newRow("dots and braces allowed") << u"v1.2 {x}"_qs << u"v1.2 {x}"_qs;
    QTest::newRow("non-ASCII kept") << u"café été"_qs << u"café été"_qs;
    QTest::newRow("surrogate pair kept") << u"kick \U0001F941"_qs << u"kick \U0001F941"_qs;
    // Encoded for the file system, either half alone becomes the same replacement character.
    QTest::newRow("lone high surrogate") << u"Kick"_qs + QChar(0xD800) << u"Kick_"_qs;
    QTest::newRow("lone low surrogate") << u"Kick"_qs + QChar(0xDC00) << u"Kick_"_qs;
    // Both halves are there but low before high, so they form no pair, and each is replaced on its
    // own.
    QTest::newRow("swapped pair") << QString(QChar(0xDC00)) + QChar(0xD800) << u"__"_qs;
    // The system call would end the name at the NUL.
    QTest::newRow("NUL inside") << QString::fromUtf16(u"Kick\u0000 loop", 10) << u"Kick_ loop"_qs;
    QTest::newRow("escape and delete") << u"a\u001Bb\u007Fc"_qs << u"a_b_c"_qs;
    QTest::newRow("C1 control") << u"a\u0085b"_qs << u"a_b"_qs;
    QTest::newRow("inner newline") << u"two\nlines"_qs << u"two_lines"_qs;
}

void tst_FileNameTemplate::placeholderValue()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(FileNameTemplate::cleanValue(input), expected);
}

// A whole name follows other rules than a value: blanks at its ends stay, empty stays empty, and a
// reserved device name gets an underscore appended with its case kept.
void tst_FileNameTemplate::fileName_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << u"Sample 1_120bpm"_qs << u"Sample 1_120bpm"_qs;
    QTest::newRow("forbidden characters")
        << u"a/b\\c:d*e?f\"g<h>i|j"_qs << u"a_b_c_d_e_f_g_h_i_j"_qs;
    QTest::newRow("con lower case") << u"con"_qs << u"con_"_qs;
    QTest::newRow("CON upper case") << u"CON"_qs << u"CON_"_qs;
    QTest::newRow("Lpt9 mixed case") << u"Lpt9"_qs << u"Lpt9_"_qs;
    QTest::newRow("CON1 is not reserved") << u"CON1"_qs << u"CON1"_qs;
    QTest::newRow("COM0 is not reserved") << u"COM0"_qs << u"COM0"_qs;
    QTest::newRow("reserved only as a whole name") << u"con_x"_qs << u"con_x"_qs;
    // With its blanks kept, this is no longer exactly a device name, so no underscore is added.
    QTest::newRow("not trimmed") << u" con "_qs << u" con "_qs;
    QTest::newRow("empty stays empty") << QString() << QString();
    // The length of 3 is given because fromUtf16 would otherwise stop at the NUL and yield just
    // "a".
    QTest::newRow("NUL typed in the template") << QString::fromUtf16(u"a\u0000b", 3) << u"a_b"_qs;
    QTest::newRow("lone surrogate typed in the template") << u"a"_qs + QChar(0xDBFF) << u"a_"_qs;
}

void tst_FileNameTemplate::fileName()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(FileNameTemplate::cleanName(input), expected);
}

void tst_FileNameTemplate::reservedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("reserved");

    for (const char* name : { "CON", "PRN", "AUX", "NUL" })
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    // Digits 1 to 9 only; COM0 and COM10 are covered as unreserved. The COM names are in lower
    // case and the LPT names in upper, so the match has to ignore case.
    for (int i = 1; i <= 9; ++i) {
        QTest::addRow("COM%d", i) << QStringLiteral("com%1").arg(i) << true;
        QTest::addRow("LPT%d", i) << QStringLiteral("LPT%1").arg(i) << true;
    }
    QTest::newRow("COM10") << u"COM10"_qs << false;
    QTest::newRow("CONSOLE") << u"CONSOLE"_qs << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_FileNameTemplate::reservedNames()
{
    QFETCH(QString, name);
    QFETCH(bool, reserved);
    QCOMPARE(FileNameTemplate::isReservedDeviceName(name), reserved);
}

void tst_FileNameTemplate::substitution_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("audioBaseName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("default") << u"{name}_{bpm}bpm"_qs << u"kick"_qs << u"take"_qs
                             << u"kick_nobpm"_qs;
    // Values are never read as placeholders, however they are spelt.
    QTest::newRow("a name that spells a placeholder")
        << u"{name}_{bpm}bpm"_qs << u"{samplerate}"_qs << u"take"_qs << u"{samplerate}_nobpm"_qs;
    QTest::newRow("a name that spells itself")
        << u"{name}"_qs << u"{name}{name}"_qs << u"take"_qs << u"{name}{name}"_qs;
    QTest::newRow("a file name that spells a placeholder")
        << u"{filename}-{name}"_qs << u"kick"_qs << u"{name}"_qs << u"{name}-kick"_qs;
    // The name "{" followed by the literal "samplerate}" spells a placeholder only in the output.
    // A second pass over the result would turn it into 48000.
    QTest::newRow("value halves a placeholder with the text after it")
        << u"{name}samplerate}"_qs << u"{"_qs << u"take"_qs << u"{samplerate}"_qs;
    QTest::newRow("unknown placeholder kept")
        << u"{unknown}_{name}"_qs << u"kick"_qs << u"take"_qs << u"{unknown}_kick"_qs;
    QTest::newRow("brace never closed") << u"{name"_qs << u"kick"_qs << u"take"_qs << u"{name"_qs;
    // The outer braces are plain text: the inner {name} is still recognised and replaced between
    // them.
    QTest::newRow("nested braces") << u"{{name}}"_qs << u"kick"_qs << u"take"_qs << u"{kick}"_qs;
    QTest::newRow("the output rate")
        << u"{samplerate}"_qs << u"kick"_qs << u"take"_qs << u"48000"_qs;
    // A name of nothing would be a hidden file, the same for every sample: refused.
    QTest::newRow("empty template") << QString() << u"kick"_qs << u"take"_qs << QString();
    QTest::newRow("blank template") << u"   "_qs << u"kick"_qs << u"take"_qs << QString();
    // Unlike a blank template, a blank name is not refused, since its value has already become an
    // underscore.
    QTest::newRow("a blank name still gives _")
        << u"{name}"_qs << u"  "_qs << u"take"_qs << u"_"_qs;
}

void tst_FileNameTemplate::substitution()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(QString, audioBaseName);
    QFETCH(QString, expected);
    Sample sample(44100, nullptr);
    sample.setName(name);
    // With a free duration the {bpm} placeholder yields "nobpm", which the rows above expect.
    sample.setDurationMode(Sample::FreeDuration);
    FileNameTemplate::Source source;
    source.audioBaseName = audioBaseName;
    // The two rates differ so that {samplerate} shows which one it used: 48000 is the output's,
    // 44100 the audio's.
    source.outputRate = 48000;
    source.audioRate = 44100;
    QCOMPARE(FileNameTemplate(pattern).baseName(sample, source), expected);
}

void tst_FileNameTemplate::storedNames_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<bool>("same");

    QTest::newRow("case apart") << u"/x/Kick.wav"_qs << u"/x/kick.wav"_qs << false << false;
    QTest::newRow("case folded") << u"/x/Kick.wav"_qs << u"/x/kick.wav"_qs << true << true;
    // Folding must reach beyond ASCII: É and é have to meet as well.
    QTest::newRow("accented case folded") << u"/x/ÉTÉ.wav"_qs << u"/x/été.wav"_qs << true << true;
    QTest::newRow("different names") << u"/x/a.wav"_qs << u"/x/b.wav"_qs << true << false;
}

void tst_FileNameTemplate::storedNames()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, caseInsensitive);
    QFETCH(bool, same);
    // Only the equality of the two results is tested, not their spelling, so storedName may fold
    // to either case.
    QCOMPARE(FileNameTemplate::storedName(first, caseInsensitive)
            == FileNameTemplate::storedName(second, caseInsensitive),
        same);
}

// Runs with a QCoreApplication, so no display is needed. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_FileNameTemplate)
#include "tst_filenametemplate.moc"
