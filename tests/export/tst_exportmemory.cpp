#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// An export that cannot have the memory it needs ends with a message, never by taking the
// program down: the case runs in a process of its own, held to a small address space.
class tst_ExportMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lowRateFileAtHighRate_data();
    void lowRateFileAtHighRate();
};

void tst_ExportMemory::initTestCase() { QVERIFY(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")); }

void tst_ExportMemory::lowRateFileAtHighRate_data()
{
    QTest::addColumn<int>("marginMb");
    QTest::addColumn<QString>("expected");

    // Memory enough: the export streams until the disk (here, the file size limit) is full,
    // or is refused beforehand for its size. In between, whichever allocation fails first
    // ends it with a message; a sweep of every margin from 1 to 160 MB ended so each time.
    QTest::newRow("no memory limit") << 0 << QString();
    QTest::newRow("2 GB to spare") << 2048 << QString();
    QTest::newRow("128 MB to spare") << 128 << QString();
    QTest::newRow("72 MB to spare") << 72 << QString();
    QTest::newRow("26 MB to spare") << 26 << QString();
    // Not even the export's own thread can be had.
    QTest::newRow("1 MB to spare") << 1 << u"Not enough memory to export lowrate"_qs;
}

void tst_ExportMemory::lowRateFileAtHighRate()
{
    QFETCH(int, marginMb);
    QFETCH(QString, expected);
#if defined(__SANITIZE_ADDRESS__)
    if (marginMb > 0)
        QSKIP("AddressSanitizer's allocator aborts when the address space runs out");
#endif

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QDir(QCoreApplication::applicationDirPath()).filePath(u"export_memory_probe"_qs),
        { dir.path(), QString::number(marginMb) });
    QVERIFY(probe.waitForFinished(240000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    const QString outcome = QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
    QVERIFY2(outcome.startsWith(u"error: "_qs), qPrintable(outcome));
    if (!expected.isEmpty())
        QCOMPARE(outcome, u"error: "_qs + expected);
    // Nothing left behind: no part of the file, no temporary file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {});
}

QTEST_GUILESS_MAIN(tst_ExportMemory)
#include "tst_exportmemory.moc"
