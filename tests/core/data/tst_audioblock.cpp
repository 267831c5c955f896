/*
 * Checks that a block of 16-bit integers and a block of floats give their readers the same values.
 * One test puts all 65536 integers in a block and compares bulk read, list conversion, single
 * access, visit and equality with x / 32768; the other compares data pointers to show that a float
 * list is shared.
 */
#include "core/data/AudioBlock.h"

#include <QTest>

#include <cmath>
#include <cstring>

class tst_AudioBlock : public QObject
{
    Q_OBJECT

private slots:
    void integersReadAsTheirExactFloats();
    void floatBlocksAreSharedNotCopied();
};

void tst_AudioBlock::integersReadAsTheirExactFloats()
{
    // Every 16-bit value, through each way of reading, gives x / 32768 to the bit, and a block
    // of those floats equals the integer block.
    QList<qint16> integers;
    QList<float> floats;
    // Index i holds the value i - 32768, so index 0 is -1.0, index 32768 is zero and index 65535
    // is 32767 / 32768.
    for (int x = -32768; x <= 32767; ++x) {
        integers << qint16(x);
        floats << float(double(x) / 32768.0);
    }
    const AudioBlock block(integers);
    QCOMPARE(block.format(), AudioBlock::Format::Int16);
    QCOMPARE(block.size(), floats.size());
    QCOMPARE(block.bytesPerValue(), 2);
    QVERIFY(!block.floatData());

    QList<float> read(floats.size() - 100);
    block.read(100, read.size(), read.data());
    QVERIFY(
        std::memcmp(read.constData(), floats.constData() + 100, size_t(read.size()) * sizeof(float))
        == 0);
    const QList<float> all = block.toFloatList();
    QVERIFY(
        std::memcmp(all.constData(), floats.constData(), size_t(all.size()) * sizeof(float)) == 0);
    QCOMPARE(block.at(0), -1.0f);
    QCOMPARE(block.at(32768), 0.0f);
    // QCOMPARE takes -0.0 and 0.0 as equal, so the sign of zero needs its own check.
    QVERIFY(!std::signbit(block.at(32768)));
    const float viaVisit
        = block.visit([](const auto* values) { return AudioBlock::toFloat(values[65535]); });
    QCOMPARE(viaVisit, 32767.0f / 32768.0f);

    QVERIFY(block == AudioBlock(floats));
    QList<float> other = floats;
    // The smallest possible step in one value (7232 / 32768) must already make the blocks differ.
    other[40000] = std::nextafter(other[40000], 2.0f);
    QVERIFY(block != AudioBlock(other));
}

void tst_AudioBlock::floatBlocksAreSharedNotCopied()
{
    const QList<float> values { 0.25f, -0.5f, 1.5f };
    const AudioBlock block(values);
    QCOMPARE(block.format(), AudioBlock::Format::Float);
    QCOMPARE(block.constData(), static_cast<const void*>(values.constData()));
    QCOMPARE(block.floatData(), values.constData());
    QCOMPARE(block.toFloatList().constData(), values.constData());
    const AudioBlock copy = block;
    QCOMPARE(copy.constData(), block.constData());
}

QTEST_GUILESS_MAIN(tst_AudioBlock)
#include "tst_audioblock.moc"
