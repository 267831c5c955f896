/*
 * Runs the same edits through CheckedTagStream and through TagLib's own FileStream, on two files
 * with identical content, and requires the same resulting bytes, position and following read. The
 * edits are stored as functions in the test's data rows, so each row runs one edit on fresh copies
 * of the data. TagLib's result serves as the expected value, and no outcome is written out by
 * hand. A separate test gives the stream a read-only file and checks that the failure is reported
 * and the file left as it was.
 */
#include "export/CheckedTagStream.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <taglib/tfilestream.h>

#include <algorithm>
#include <functional>

namespace {

// A few MB of bytes that differ from place to place, so that a shift by any amount shows.
QByteArray original(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed makes equal sizes give equal bytes, which the tests rely on when they call
    // this again to compare.
    quint32 state = 12345;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        byte = char(state >> 24);
    }
    return bytes;
}

TagLib::ByteVector bytesOf(const QByteArray& bytes)
{
    // The explicit length keeps zero bytes from ending the data early.
    return TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using Edit = std::function<void(TagLib::IOStream&)>;

// What the stream is asked to do, and what it read on the way.
struct Outcome
{
    QByteArray bytes;
    long position = 0;
    QByteArray read;
};

} // namespace

// Lets QtTest carry an Edit in a data column; the macro has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Edit)

class tst_CheckedTagStream : public QObject
{
    Q_OBJECT

private slots:
    void editsLikeTagLibsOwnFileStream_data();
    void editsLikeTagLibsOwnFileStream();
    void aFailedWriteIsReported();
};

void tst_CheckedTagStream::editsLikeTagLibsOwnFileStream_data()
{
    QTest::addColumn<Edit>("edit");

    // Larger than one block of the moves, and not a multiple of one.
    const TagLib::ByteVector tag = bytesOf(original(3000).replace('\0', 'x'));
    // The tag is captured by value because the edit runs after this function has returned.
    QTest::newRow("a tag inserted at the start shifts everything")
        << Edit([tag](TagLib::IOStream& s) { s.insert(tag, 0, 0); });
    // 3000 bytes take the place of 5000, so the rest moves down and the file shrinks by 2000.
    QTest::newRow("a tag replacing a longer one at the start")
        << Edit([tag](TagLib::IOStream& s) { s.insert(tag, 0, 5000); });
    QTest::newRow("a tag replacing a shorter one in the middle")
        << Edit([tag](TagLib::IOStream& s) { s.insert(tag, 1500000, 100); });
    QTest::newRow("a tag appended at the end") << Edit(
        [tag](TagLib::IOStream& s) { s.insert(tag, static_cast<unsigned long>(s.length()), 0); });
    QTest::newRow("a block removed from the start")
        << Edit([](TagLib::IOStream& s) { s.removeBlock(0, 4096); });
    QTest::newRow("a block removed from the middle, then read after")
        << Edit([](TagLib::IOStream& s) {
               // The tail from 2234567 moves down to 1000000, leaving 1265434 bytes; the seek then
               // lands at 1265334.
               s.removeBlock(1000000, 1234567);
               s.seek(-100, TagLib::IOStream::End);
           });
    QTest::newRow("the end cut off by a removal past it")
        << Edit([](TagLib::IOStream& s) { s.removeBlock(2000000, 9000000); });
    // The write ends at 3100 and the relative seek goes to 3110; after the cut, the second write
    // grows the file to 2103000.
    QTest::newRow("overwritten, truncated, grown") << Edit([tag](TagLib::IOStream& s) {
        s.seek(100);
        s.writeBlock(tag);
        s.seek(10, TagLib::IOStream::Current);
        s.truncate(2100000);
        s.seek(0, TagLib::IOStream::End);
        s.writeBlock(tag);
        s.seek(2000000);
    });
}

void tst_CheckedTagStream::editsLikeTagLibsOwnFileStream()
{
    QFETCH(Edit, edit);
    QTemporaryDir dir;
    const QByteArray start = original(2500001);
    const QString ours = dir.filePath(QStringLiteral("ours"));
    const QString theirs = dir.filePath(QStringLiteral("theirs"));
    QVERIFY(writeFile(ours, start));
    QVERIFY(writeFile(theirs, start));

    const auto run = [&](TagLib::IOStream& stream, Outcome& outcome) {
        edit(stream);
        // Taken before the read, which moves the position.
        outcome.position = stream.tell();
        outcome.read = QByteArray(stream.readBlock(64).data(), 64)
                           .left(int(std::min<long>(
                               64, std::max<long>(0, stream.length() - outcome.position))));
    };
    Outcome expected;
    {
        // The inner scope closes the stream before the file is read back.
        TagLib::FileStream stream(QFile::encodeName(theirs).constData());
        QVERIFY(stream.isOpen());
        run(stream, expected);
    }
    expected.bytes = contents(theirs);
    Outcome actual;
    {
        QFile file(ours);
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        CheckedTagStream stream(file);
        run(stream, actual);
        QVERIFY(!stream.failed());
    }
    actual.bytes = contents(ours);

    // Compared first because a mismatch here prints both sizes, while the check of the bytes only
    // says that they differ.
    QCOMPARE(actual.bytes.size(), expected.bytes.size());
    QVERIFY(actual.bytes == expected.bytes);
    QCOMPARE(actual.position, expected.position);
    QCOMPARE(actual.read, expected.read);
}

void tst_CheckedTagStream::aFailedWriteIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    QVERIFY(writeFile(path, original(1000)));
    // Open for reading only: every write and resize fails, as on a full disk.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    CheckedTagStream stream(file);
    QVERIFY(!stream.failed());
    QCOMPARE(stream.readBlock(10).size(), 10u);
    QVERIFY(!stream.failed());
    // Must come before the insert; the test also fails if no warning appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
    stream.insert(bytesOf(QByteArray("tag")), 0, 0);
    QVERIFY(stream.failed());
    QCOMPARE(contents(path), original(1000));
}

QTEST_GUILESS_MAIN(tst_CheckedTagStream)
#include "tst_checkedtagstream.moc"
