/*
 * Fills a temporary folder with three empty files and a subfolder, passes Startup::filesToOpen a
 * mixed argument list, and compares the returned URLs, order included, with those three files.
 */
#include "app/Startup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Which command-line arguments open a window: files, however the desktop names them.
class tst_StartupFiles : public QObject
{
    Q_OBJECT

private slots:
    void filesToOpen()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char* name : { "loop.wav", "set.odr", "with space.mp3" }) {
            QFile file(dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const auto local = [&dir](const char* name) {
            return QUrl::fromLocalFile(dir.filePath(QLatin1String(name)));
        };

        // Three of the seven arguments survive: an absolute path, the bare set.odr resolved
        // against the folder given as second parameter, and a local file URL in string form. The
        // option, the existing folder, the missing file and the https URL are dropped.
        const QStringList arguments { dir.filePath(QStringLiteral("loop.wav")),
            QStringLiteral("--no-such-option"), QStringLiteral("set.odr"),
            local("with space.mp3").toString(), dir.filePath(QStringLiteral("folder")),
            dir.filePath(QStringLiteral("missing.wav")),
            QStringLiteral("https://example.org/a.wav") };
        const QList<QUrl> expected { local("loop.wav"), local("set.odr"), local("with space.mp3") };
        QCOMPARE(Startup::filesToOpen(arguments, dir.path()), expected);
        QVERIFY(Startup::filesToOpen({}, dir.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_StartupFiles)
#include "tst_startupfiles.moc"
