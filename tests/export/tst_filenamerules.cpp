/*
 * Checks the string rules that make text usable as a file name, one pure function at a time. A
 * method ending in _data fills a table, and Qt Test then calls the method of the same base name
 * once per row, which makes a single call and compares the result. Nothing here touches files,
 * settings or an event loop, so the rows are independent of each other and of their order.
 */
#include "export/FileNameRules.h"

#include <QTest>

class tst_FileNameRules : public QObject
{
    Q_OBJECT

private slots:
    void placeholderValue_data();
    void placeholderValue();
    void fileName_data();
    void fileName();
    void reservedNames_data();
    void reservedNames();
};

void tst_FileNameRules::placeholderValue_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain name unchanged") << u"Sample 1"_qs << u"Sample 1"_qs;
    QTest::newRow("slash and colon") << u"a/b:c"_qs << u"a_b_c"_qs;
    QTest::newRow("backslash") << u"a\\b"_qs << u"a_b"_qs;
    // Nine characters go in and nine underscores come out: the replacement is one for one, and a
    // run of them is not collapsed.
    QTest::newRow("every forbidden character") << u"\\/:*?\"<>|"_qs << u"_________"_qs;
    QTest::newRow("surrounding blanks trimmed") << u"  kick  "_qs << u"kick"_qs;
    QTest::newRow("tabs and newlines trimmed") << u"\tkick\n"_qs << u"kick"_qs;
    QTest::newRow("inner blanks kept") << u"a  b"_qs << u"a  b"_qs;
    // Trimming leaves nothing here, and one underscore stands in, so a blank sample name still
    // adds a character to the file name.
    QTest::newRow("only blanks") << u"   "_qs << u"_"_qs;
    QTest::newRow("empty") << QString() << u"_"_qs;
    QTest::newRow("slash between blanks") << u" / "_qs << u"_"_qs;
    QTest::newRow("dots and braces allowed") << u"v1.2 {x}"_qs << u"v1.2 {x}"_qs;
    QTest::newRow("non-ASCII kept") << u"café été"_qs << u"café été"_qs;
}

void tst_FileNameRules::placeholderValue()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(FileNameRules::sanitizePlaceholderValue(input), expected);
}

void tst_FileNameRules::fileName_data()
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
    // Unlike the placeholder rule, this one keeps outer blanks, and with them the text is no
    // longer the bare device name.
    QTest::newRow("not trimmed") << u" con "_qs << u" con "_qs;
    QTest::newRow("empty stays empty") << QString() << QString();
}

void tst_FileNameRules::fileName()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(FileNameRules::sanitizeFileName(input), expected);
}

void tst_FileNameRules::reservedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("reserved");

    for (const char* name : { "CON", "PRN", "AUX", "NUL" })
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    for (int i = 1; i <= 9; ++i) {
        // Lower case here and upper case for LPT show in one loop that the match ignores case.
        QTest::addRow("COM%d", i) << QStringLiteral("com%1").arg(i) << true;
        QTest::addRow("LPT%d", i) << QStringLiteral("LPT%1").arg(i) << true;
    }
    QTest::newRow("COM10") << u"COM10"_qs << false;
    QTest::newRow("CONSOLE") << u"CONSOLE"_qs << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_FileNameRules::reservedNames()
{
    QFETCH(QString, name);
    QFETCH(bool, reserved);
    QCOMPARE(FileNameRules::isReservedDeviceName(name), reserved);
}

QTEST_GUILESS_MAIN(tst_FileNameRules)
#include "tst_filenamerules.moc"
