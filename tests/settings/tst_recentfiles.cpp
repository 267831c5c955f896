#include "settings/RecentFiles.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The recent files: newest first, each once, at most ten, kept in the store.
class tst_RecentFiles : public QObject
{
    Q_OBJECT

private slots:
    void newestFirstOnceAndBounded()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QSettings store(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        RecentFiles recent(&store);
        QSignalSpy changed(&recent, &RecentFiles::filesChanged);
        const auto path = [](int i) { return QStringLiteral("/music/take%1.wav").arg(i); };

        for (int i = 0; i < 12; ++i)
            recent.add(QUrl::fromLocalFile(path(i)));
        QCOMPARE(recent.files().size(), RecentFiles::Limit);
        QCOMPARE(recent.files().first(), path(11));
        QCOMPARE(recent.files().last(), path(2));

        // An entry opened again moves up instead of appearing twice; the first one stays put.
        recent.add(QUrl::fromLocalFile(path(5)));
        QCOMPARE(recent.files().first(), path(5));
        QCOMPARE(recent.files().count(path(5)), 1);
        const int before = changed.count();
        recent.add(QUrl::fromLocalFile(path(5)));
        QCOMPARE(changed.count(), before);
        recent.add(QUrl(QStringLiteral("https://example.org/a.wav")));
        QCOMPARE(recent.files().first(), path(5));

        recent.remove(path(5));
        QVERIFY(!recent.files().contains(path(5)));
        QCOMPARE(RecentFiles(&store).files(), recent.files());
    }
};

QTEST_GUILESS_MAIN(tst_RecentFiles)
#include "tst_recentfiles.moc"
