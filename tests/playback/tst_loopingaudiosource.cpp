/*
 * Tests a QIODevice that serves two channel blocks as one interleaved stream of stereo float
 * frames, by comparing the bytes it delivers with a reference stream built by the helpers. Each
 * test opens its own source, so no state passes from one to the next. Loop ranges and frame moves
 * are given in frames, while read, seek and pos count bytes; a frame is 8 bytes, so the usual
 * 10-frame array is 80 bytes long. Where position signals are counted, the spy is created after
 * the setup moves, so that it records just the step under test.
 */
#include "playback/LoopingAudioSource.h"

#include <QSignalSpy>
#include <QTest>

#include <cstring>
#include <limits>
#include <utility>

namespace {

using Segments = QList<std::pair<qint64, qint64>>; // half-open byte ranges of the array

using Block = QSharedPointer<const AudioBlock>;

// Frame i holds (i, i + 0.5), so any delivered byte can be traced back to its place.
Block leftOf(int frames, float offset = 0.0f)
{
    // With 0 frames the list stays empty and the loop below does not run, which is how the
    // empty-array test gets its blocks.
    QList<float> block(frames);
    for (int i = 0; i < frames; ++i)
        block[i] = float(i) + offset;
    return Block::create(block);
}

// Small whole numbers and halves are exact in a float, so streams can be compared byte for byte
// without rounding differences.
Block rightOf(int frames) { return leftOf(frames, 0.5f); }

// The stream a source over leftOf and rightOf presents.
QByteArray makePcm(int frames)
{
    QByteArray pcm;
    for (int i = 0; i < frames; ++i) {
        // Left comes before right within a frame. Frame 3 is the pair 3.0, 3.5 and starts at byte
        // 24.
        const float values[2] = { float(i), float(i) + 0.5f };
        pcm.append(reinterpret_cast<const char*>(values), sizeof(values));
    }
    return pcm;
}

// Joins the ranges in the order given, repeats included: 16..40 followed by 16..28 gives 24 + 12 =
// 36 bytes. mid() shortens a range that runs past the array, so a wrong row shows up as a size
// mismatch.
QByteArray concat(const QByteArray& pcm, const Segments& segments)
{
    QByteArray out;
    for (const auto& [from, to] : segments)
        out.append(pcm.mid(from, to - from));
    return out;
}

// Returns the byte offset carried by the latest signal. Offsets are not negative, so -1 can stand
// for "no signal" without being mistaken for one.
qint64 lastPosition(const QSignalSpy& spy)
{
    return spy.isEmpty() ? -1 : spy.last().at(0).toLongLong();
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data runs before the slot of the same
// name and supplies its rows, so the column names and types in the two must match.
class TestLoopingAudioSource : public QObject
{
    Q_OBJECT

private slots:
    void readWithoutLoopEndsAtArrayEnd();
    void loopedRead_data();
    void loopedRead();
    void smallReadsThroughQIODeviceStayContinuous();
    void setLoopJumpsOnlyFromOutsideRange_data();
    void setLoopJumpsOnlyFromOutsideRange();
    void frameMovesAreClamped_data();
    void frameMovesAreClamped();
    void frameMoveTakesEffectOnNextRead();
    void frameMovesOnEmptyArray();
    void seekAcceptsOnlyOffsetsInsideArray_data();
    void seekAcceptsOnlyOffsetsInsideArray();
    void bytesAvailablePadsWhileLooping();
    void loopRangeIsClampedToArray_data();
    void loopRangeIsClampedToArray();
    void clearLoopKeepsPositionAndEndsAtArrayEnd();
    void isReadOnly();
    void valuesAreDividedByThePeak();
    void blocksOfDifferentSizesGiveNothing();
};

void TestLoopingAudioSource::readWithoutLoopEndsAtArrayEnd()
{
    const QByteArray pcm = makePcm(10);
    LoopingAudioSource source(leftOf(10), rightOf(10));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QSignalSpy spy(&source, &LoopingAudioSource::positionUpdated);

    // Canary bytes after the delivered data must survive the read.
    QByteArray buffer(120, char(0x5a));
    QCOMPARE(source.read(buffer.data(), 100), qint64(80));
    QCOMPARE(buffer.left(80), pcm);
    QCOMPARE(buffer.mid(80), QByteArray(40, char(0x5a)));
    // A read that comes up short reports the position it ended at; a looped read that wraps stays
    // silent, as loopedRead checks.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(lastPosition(spy), qint64(80));
    QCOMPARE(source.pos(), qint64(80));

    // A read at the end gives 0 rather than -1, and reports the unchanged position once more.
    QCOMPARE(source.read(buffer.data(), 100), qint64(0));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(lastPosition(spy), qint64(80));
    QVERIFY(source.atEnd());
}

// Loop bounds are in frames, the other columns in bytes. Loop 2..5 is bytes 16..40, a period of 24
// bytes.
void TestLoopingAudioSource::loopedRead_data()
{
    QTest::addColumn<qint64>("loopStartFrame");
    QTest::addColumn<qint64>("loopEndFrame");
    QTest::addColumn<qint64>("startByte");
    QTest::addColumn<qint64>("readSize");
    QTest::addColumn<Segments>("expected");
    QTest::addColumn<qint64>("endByte");

    // 60 bytes are 24 + 24 + 12, so the last pass stops at 16 + 12 = 28.
    QTest::newRow("loop 2..5 from its start, 60 bytes wrap twice")
        << qint64(2) << qint64(5) << qint64(16) << qint64(60)
        << Segments { { 16, 40 }, { 16, 40 }, { 16, 28 } } << qint64(28);
    // The position is left on the loop end, 40, and not moved to 16 in advance. The wrap happens
    // when the next read starts, which the following row covers.
    QTest::newRow("read ending exactly on the loop end stays there")
        << qint64(2) << qint64(5) << qint64(16) << qint64(24) << Segments { { 16, 40 } }
        << qint64(40);
    QTest::newRow("read from the loop end wraps at once")
        << qint64(2) << qint64(5) << qint64(40) << qint64(8) << Segments { { 16, 24 } }
        << qint64(24);
    QTest::newRow("read before the loop start plays up to the loop end first")
        << qint64(2) << qint64(5) << qint64(0) << qint64(48) << Segments { { 0, 40 }, { 16, 24 } }
        << qint64(24);
    // Byte 64 lies behind the loop, so playback does not run on to the array end. The 30 bytes are
    // 24 + 6, which leaves the position at 22, in the middle of a sample.
    QTest::newRow("read after the loop end wraps at once")
        << qint64(2) << qint64(5) << qint64(64) << qint64(30) << Segments { { 16, 40 }, { 16, 22 } }
        << qint64(22);
    QTest::newRow("single-frame loop repeats that frame")
        << qint64(7) << qint64(8) << qint64(56) << qint64(32)
        << Segments { { 56, 64 }, { 56, 64 }, { 56, 64 }, { 56, 64 } } << qint64(64);
    // The 96 bytes are the last 8 of the array, one full pass of 80 and the first 8 again.
    QTest::newRow("loop over the whole array")
        << qint64(0) << qint64(10) << qint64(72) << qint64(96)
        << Segments { { 72, 80 }, { 0, 80 }, { 0, 8 } } << qint64(8);
}

void TestLoopingAudioSource::loopedRead()
{
    QFETCH(qint64, loopStartFrame);
    QFETCH(qint64, loopEndFrame);
    QFETCH(qint64, startByte);
    QFETCH(qint64, readSize);
    QFETCH(Segments, expected);
    QFETCH(qint64, endByte);

    const QByteArray pcm = makePcm(10);
    LoopingAudioSource source(leftOf(10), rightOf(10));
    QVERIFY(source.open(QIODevice::ReadOnly));
    // Must come before the seek: with the position still at 0, setting a loop that starts later
    // jumps to its start, which would overwrite startByte.
    source.setLoop(loopStartFrame, loopEndFrame);
    // seek() bypasses the loop's jump, which lets a read start anywhere.
    QVERIFY(source.seek(startByte));
    QSignalSpy spy(&source, &LoopingAudioSource::positionUpdated);

    QByteArray buffer(int(readSize) + 16, char(0x5a));
    // While looping, a request is filled completely, however many wraps that takes.
    QCOMPARE(source.read(buffer.data(), readSize), readSize);
    QCOMPARE(buffer.left(int(readSize)), concat(pcm, expected));
    QCOMPARE(buffer.mid(int(readSize)), QByteArray(16, char(0x5a)));
    QCOMPARE(source.pos(), endByte);
    // Wrapping is not an end of data.
    QCOMPARE(spy.count(), 0);
}

void TestLoopingAudioSource::smallReadsThroughQIODeviceStayContinuous()
{
    // The sink pulls in chunks of its own size; chunk borders must not shift the pattern.
    const QByteArray pcm = makePcm(10);
    LoopingAudioSource source(leftOf(10), rightOf(10));
    QVERIFY(source.open(QIODevice::ReadOnly));
    // The position is 0, outside the loop, so this call jumps to byte 24 and the first chunk
    // begins exactly at the start of the pattern.
    source.setLoop(3, 7);

    QByteArray delivered;
    while (delivered.size() < 1000) {
        // 13 shares no factor with the 32-byte period, so over the 77 chunks read here the borders
        // fall on every offset of the period, including the middle of a sample.
        const QByteArray chunk = source.read(13);
        QCOMPARE(chunk.size(), 13);
        delivered += chunk;
    }
    const QByteArray period = pcm.mid(24, 32);
    QByteArray expected;
    while (expected.size() < delivered.size())
        expected += period;
    QCOMPARE(delivered, expected.left(delivered.size()));
}

void TestLoopingAudioSource::setLoopJumpsOnlyFromOutsideRange_data()
{
    QTest::addColumn<qint64>("startByte");
    QTest::addColumn<qint64>("expectedByte");
    QTest::addColumn<bool>("jumps");

    // The range is half-open, so byte 40 already counts as outside, although a read may leave the
    // position there.
    QTest::newRow("at the loop end jumps to the start") << qint64(40) << qint64(16) << true;
    QTest::newRow("inside the loop stays") << qint64(24) << qint64(24) << false;
    QTest::newRow("on the loop start stays") << qint64(16) << qint64(16) << false;
    QTest::newRow("before the loop jumps to the start") << qint64(8) << qint64(16) << true;
    QTest::newRow("at the array end jumps to the start") << qint64(80) << qint64(16) << true;
}

void TestLoopingAudioSource::setLoopJumpsOnlyFromOutsideRange()
{
    QFETCH(qint64, startByte);
    QFETCH(qint64, expectedByte);
    QFETCH(bool, jumps);

    const QByteArray pcm = makePcm(10);
    LoopingAudioSource source(leftOf(10), rightOf(10));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QVERIFY(source.seek(startByte));
    QSignalSpy spy(&source, &LoopingAudioSource::positionUpdated);

    source.setLoop(2, 5);
    QVERIFY(source.isLooping());
    QCOMPARE(source.pos(), expectedByte);
    QCOMPARE(spy.count(), jumps ? 1 : 0);
    if (jumps)
        QCOMPARE(lastPosition(spy), qint64(16));

    // Re-applying the same loop while playing inside it changes nothing.
    spy.clear();
    // After a jump the position is 16, which is inside the loop, so this second call must neither
    // move nor signal in any row.
    source.setLoop(2, 5);
    QCOMPARE(source.pos(), expectedByte);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(source.read(8), pcm.mid(int(expectedByte), 8));
}

void TestLoopingAudioSource::frameMovesAreClamped_data()
{
    QTest::addColumn<bool>("seekBase");
    QTest::addColumn<qint64>("frame");
    QTest::addColumn<qint64>("expectedByte");
    QTest::addColumn<qint64>("expectedFrame");

    // Both operations get the same rows, because they must clamp alike and return the frame they
    // really reached.
    for (const bool seekBase : { false, true }) {
        const char* op = seekBase ? "seekToFrame" : "moveToFrame";
        QTest::addRow("%s(-5) gives frame 0", op)
            << seekBase << qint64(-5) << qint64(0) << qint64(0);
        QTest::addRow("%s(3) is exact", op) << seekBase << qint64(3) << qint64(24) << qint64(3);
        QTest::addRow("%s(9) is the last frame", op)
            << seekBase << qint64(9) << qint64(72) << qint64(9);
        // Frame 10 would be byte 80, which seek() accepts as the end. Frame moves stop one frame
        // earlier, at byte 72, so that there is still something to play.
        QTest::addRow("%s(10) at the end gives the last frame", op)
            << seekBase << qint64(10) << qint64(72) << qint64(9);
        QTest::addRow("%s(1000) gives the last frame", op)
            << seekBase << qint64(1000) << qint64(72) << qint64(9);
        // The frame has to be limited before it is turned into bytes, since the largest qint64
        // times 8 does not fit in a qint64.
        QTest::addRow("%s(huge) does not overflow", op)
            << seekBase << std::numeric_limits<qint64>::max() << qint64(72) << qint64(9);
    }
}

void TestLoopingAudioSource::frameMovesAreClamped()
{
    QFETCH(bool, seekBase);
    QFETCH(qint64, frame);
    QFETCH(qint64, expectedByte);
    QFETCH(qint64, expectedFrame);

    const QByteArray pcm = makePcm(10);
    LoopingAudioSource source(leftOf(10), rightOf(10));
    QVERIFY(source.open(QIODevice::ReadOnly));
    // No row expects byte 40, so each one has to move the position to pass.
    QVERIFY(source.seek(40));
    QSignalSpy spy(&source, &LoopingAudioSource::positionUpdated);

    const qint64 result = seekBase ? source.seekToFrame(frame) : source.moveToFrame(frame);
    QCOMPARE(result, expectedFrame);
    QCOMPARE(source.pos(), expectedByte);
    // A frame move signals exactly once, whereas a plain seek() does not signal at all.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(lastPosition(spy), expectedByte);
    QCOMPARE(source.read(8), pcm.mid(int(expectedByte), 8));
}

void TestLoopingAudioSource::frameMoveTakesEffectOnNextRead()
{
    // After a pause the player moves the source and restarts the sink on it: the first bytes
    // the sink gets must come from the new frame, not from anything read ahead before.
    const QByteArray pcm = makePcm(10);
    LoopingAudioSource source(leftOf(10), rightOf(10));
    QVERIFY(source.open(QIODevice::ReadOnly));
    // Reading first gives the device a chance to buffer bytes from offset 8 onwards; if those
    // survived the move, the next read would return them instead of frame 6 at byte 48.
    QCOMPARE(source.read(8), pcm.mid(0, 8));
    source.moveToFrame(6);
    QCOMPARE(source.read(16), pcm.mid(48, 16));
    source.moveToFrame(2);
    QCOMPARE(source.readAll(), pcm.mid(16));
}

void TestLoopingAudioSource::frameMovesOnEmptyArray()
{
    LoopingAudioSource source(leftOf(0), rightOf(0));
    QVERIFY(source.open(QIODevice::ReadOnly));
    // With no frames to land on, the result is still 0 and not -1, so callers get no special value
    // for an empty array.
    QCOMPARE(source.moveToFrame(5), qint64(0));
    QCOMPARE(source.seekToFrame(-1), qint64(0));
    QCOMPARE(source.pos(), qint64(0));
    // Clamped to an empty array the range holds nothing. It must not count as a loop, because a
    // read could never fill its request from it.
    source.setLoop(0, 4);
    QVERIFY(!source.isLooping());
    char byte = 0;
    QCOMPARE(source.read(&byte, 1), qint64(0));
    QCOMPARE(source.bytesAvailable(), qint64(0));
}

void TestLoopingAudioSource::seekAcceptsOnlyOffsetsInsideArray_data()
{
    QTest::addColumn<qint64>("target");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("expectedPos");

    QTest::newRow("81 on an 80-byte array is refused") << qint64(81) << false << qint64(8);
    QTest::newRow("negative is refused") << qint64(-1) << false << qint64(8);
    QTest::newRow("80 is the end") << qint64(80) << true << qint64(80);
    // Byte 13 is inside a sample. It is not rounded to a frame, so the following readAll() must
    // return the 67 bytes from there.
    QTest::newRow("unaligned offset is kept as is") << qint64(13) << true << qint64(13);
    QTest::newRow("0 is the start") << qint64(0) << true << qint64(0);
}

void TestLoopingAudioSource::seekAcceptsOnlyOffsetsInsideArray()
{
    QFETCH(qint64, target);
    QFETCH(bool, accepted);
    QFETCH(qint64, expectedPos);

    const QByteArray pcm = makePcm(10);
    LoopingAudioSource source(leftOf(10), rightOf(10));
    QVERIFY(source.open(QIODevice::ReadOnly));
    // Starting at 8 rather than 0 lets the refused rows show that the position was kept and not
    // reset to the start.
    QVERIFY(source.seek(8));
    QSignalSpy spy(&source, &LoopingAudioSource::positionUpdated);

    QCOMPARE(source.seek(target), accepted);
    QCOMPARE(source.pos(), expectedPos);
    // seek() stays silent even when it succeeds, unlike the frame moves.
    QCOMPARE(spy.count(), 0);
    QCOMPARE(source.readAll(), pcm.mid(int(expectedPos)));
}

void TestLoopingAudioSource::bytesAvailablePadsWhileLooping()
{
    const QByteArray pcm = makePcm(10);
    LoopingAudioSource source(leftOf(10), rightOf(10));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QVERIFY(source.seek(16));
    QCOMPARE(source.bytesAvailable(), qint64(64));
    source.setLoop(2, 5);
    // The base is the distance to the array end, 80 - 16 = 64, and not to the loop end at 40. The
    // fixed extra is added only while a loop is set, and clearLoop() takes it away again.
    QCOMPARE(source.bytesAvailable(), qint64(64 + 1048576));
    QVERIFY(!source.atEnd());
    source.clearLoop();
    QCOMPARE(source.bytesAvailable(), qint64(64));
    QVERIFY(source.seek(80));
    QCOMPARE(source.bytesAvailable(), qint64(0));
    QVERIFY(source.atEnd());
}

// Without a loop the bounds are expected to read 0 and 80, the whole array, and not the range that
// was asked for or the one set before.
void TestLoopingAudioSource::loopRangeIsClampedToArray_data()
{
    QTest::addColumn<qint64>("startFrame");
    QTest::addColumn<qint64>("endFrame");
    QTest::addColumn<bool>("looping");
    QTest::addColumn<qint64>("loopStartByte");
    QTest::addColumn<qint64>("loopEndByte");

    QTest::newRow("region longer than the rest of the file ends at the array end")
        << qint64(6) << qint64(20) << true << qint64(48) << qint64(80);
    QTest::newRow("region before the file start begins at frame 0")
        << qint64(-3) << qint64(2) << true << qint64(0) << qint64(16);
    QTest::newRow("region starting at the end does not loop")
        << qint64(10) << qint64(15) << false << qint64(0) << qint64(80);
    QTest::newRow("region starting past the end does not loop")
        << qint64(12) << qint64(20) << false << qint64(0) << qint64(80);
    QTest::newRow("empty range does not loop")
        << qint64(4) << qint64(4) << false << qint64(0) << qint64(80);
    QTest::newRow("reversed range does not loop")
        << qint64(5) << qint64(2) << false << qint64(0) << qint64(80);
    // Both ends clamp to frame 0, which leaves an empty range.
    QTest::newRow("range entirely before the file does not loop")
        << qint64(-8) << qint64(-2) << false << qint64(0) << qint64(80);
    QTest::newRow("huge end does not overflow")
        << qint64(8) << std::numeric_limits<qint64>::max() << true << qint64(64) << qint64(80);
}

void TestLoopingAudioSource::loopRangeIsClampedToArray()
{
    QFETCH(qint64, startFrame);
    QFETCH(qint64, endFrame);
    QFETCH(bool, looping);
    QFETCH(qint64, loopStartByte);
    QFETCH(qint64, loopEndByte);

    const QByteArray pcm = makePcm(10);
    LoopingAudioSource source(leftOf(10), rightOf(10));
    QVERIFY(source.open(QIODevice::ReadOnly));
    source.setLoop(2, 5); // an earlier loop that the new range replaces
    // A range that does not loop must also drop the earlier loop, or isLooping() would still be
    // true here.
    source.setLoop(startFrame, endFrame);
    QCOMPARE(source.isLooping(), looping);
    QCOMPARE(source.loopStartByte(), loopStartByte);
    QCOMPARE(source.loopEndByte(), loopEndByte);

    // Reading must stay inside the array and, without a loop, come to an end.
    QByteArray buffer(400, char(0x5a));
    const qint64 got = source.read(buffer.data(), 300);
    if (looping) {
        QCOMPARE(got, qint64(300));
        // The earlier loop left the position at 16, which is outside all the looping ranges in the
        // rows, even 0..16 with its open end. Each of them therefore jumps, and the data begins at
        // loopStartByte.
        const int period = int(loopEndByte - loopStartByte);
        QByteArray expected;
        while (expected.size() < 300)
            expected += pcm.mid(int(loopStartByte), period);
        QCOMPARE(buffer.left(300), expected.left(300));
    } else {
        // Where a range that does not loop leaves the position is not fixed here, so the first
        // read is just bounded by the array size. The second must find the end.
        QVERIFY(got <= 80);
        QCOMPARE(source.read(buffer.data(), 300), qint64(0));
    }
    QCOMPARE(buffer.mid(300), QByteArray(100, char(0x5a)));
}

void TestLoopingAudioSource::clearLoopKeepsPositionAndEndsAtArrayEnd()
{
    const QByteArray pcm = makePcm(10);
    LoopingAudioSource source(leftOf(10), rightOf(10));
    QVERIFY(source.open(QIODevice::ReadOnly));
    source.setLoop(2, 5);
    QCOMPARE(source.read(30).size(), 30); // 16..40, then 16..22
    QSignalSpy spy(&source, &LoopingAudioSource::positionUpdated);
    source.clearLoop();
    QVERIFY(!source.isLooping());
    QCOMPARE(source.pos(), qint64(22));
    QCOMPARE(spy.count(), 0);
    // The rest runs from 22 through the old loop end at 40 up to byte 80 without a wrap.
    QCOMPARE(source.readAll(), pcm.mid(22));
}

void TestLoopingAudioSource::isReadOnly()
{
    // Keeping a second pointer to the block allows its samples to be checked after the write
    // attempt.
    const Block left = leftOf(2);
    LoopingAudioSource source(left, rightOf(2));
    QVERIFY(source.open(QIODevice::ReadWrite));
    // QIODevice keeps no position for a sequential device, so the offsets that the other tests
    // read through pos() depend on this.
    QVERIFY(!source.isSequential());
    // Opening for writing succeeds, but a write takes 0 bytes and must leave the shared block as
    // it was.
    QCOMPARE(source.write("abcdefgh", 8), qint64(0));
    QCOMPARE(*left, (QList<float> { 0.0f, 1.0f }));
}

void TestLoopingAudioSource::valuesAreDividedByThePeak()
{
    // Every sample is divided by the third argument: frame 1 holds 1.0 and 1.5 and is delivered as
    // 0.25 and 0.375.
    LoopingAudioSource source(leftOf(3), rightOf(3), 4.0f);
    QVERIFY(source.open(QIODevice::ReadOnly));
    // Split reads, so that frames cut in two are put together again.
    QByteArray read = source.read(5);
    read += source.read(13);
    read += source.readAll();
    QCOMPARE(read.size(), 24);
    float values[6];
    // Copying into a float array avoids reading floats through a char pointer, which need not be
    // aligned for them.
    std::memcpy(values, read.constData(), sizeof values);
    const float expected[6] = { 0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f };
    for (int i = 0; i < 6; ++i)
        QCOMPARE(values[i], expected[i]);
}

void TestLoopingAudioSource::blocksOfDifferentSizesGiveNothing()
{
    // Blocks of 3 and 2 frames are treated as no data at all, not shortened to the 2 frames they
    // share.
    LoopingAudioSource source(leftOf(3), rightOf(2));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QCOMPARE(source.bytesAvailable(), qint64(0));
    QCOMPARE(source.readAll(), QByteArray());
    // Frames 0..2 exist in both blocks, yet the loop is refused because the source counts as
    // empty.
    source.setLoop(0, 2);
    QVERIFY(!source.isLooping());
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestLoopingAudioSource)
#include "tst_loopingaudiosource.moc"
