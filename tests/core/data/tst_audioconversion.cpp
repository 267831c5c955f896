/*
 * Checks how interleaved audio buffers become separate left and right float lists with a running
 * peak, and how the minimum and maximum of a range are found. Each data table pairs an input with
 * the result expected, and the test function of the same name feeds one row at a time to
 * AudioConversion. The buffers are built in memory, so no file or decoder takes part.
 */
#include "core/data/AudioConversion.h"

#include <QAudioBuffer>
#include <QAudioFormat>
#include <QTest>

#include <limits>

namespace {

// Builds a buffer from interleaved values, for example left, right, left, right for two channels.
// T must have the width of the sample format, since the bytes are taken over as they lie in memory
// and nothing here checks the match.
template <typename T>
QAudioBuffer bufferOf(QAudioFormat::SampleFormat sampleFormat, int channels, const QList<T>& values)
{
    QAudioFormat format;
    format.setSampleFormat(sampleFormat);
    format.setChannelCount(channels);
    format.setSampleRate(44100);
    // The constructor copies the bytes, so the buffer does not depend on the temporary list a row
    // passes in.
    const QByteArray bytes(
        reinterpret_cast<const char*>(values.constData()), values.size() * qsizetype(sizeof(T)));
    return QAudioBuffer(bytes, format);
}

} // namespace

class tst_AudioConversion : public QObject
{
    Q_OBJECT

private slots:
    void convertsEverySampleFormat_data();
    void convertsEverySampleFormat();
    void appendsAfterEarlierBuffers();
    void computeMinMaxBounds_data();
    void computeMinMaxBounds();
};

void tst_AudioConversion::convertsEverySampleFormat_data()
{
    QTest::addColumn<QAudioBuffer>("buffer");
    QTest::addColumn<QList<float>>("left");
    QTest::addColumn<QList<float>>("right");
    QTest::addColumn<float>("peak");

    // 128 is the zero level, so 0 becomes -128 / 255 and 191 becomes 63 / 255. The range is
    // lopsided: the largest value, 255, gives only 127 / 255, and the peak comes from the lowest.
    QTest::newRow("unsigned 8-bit divides by 255")
        << bufferOf<quint8>(QAudioFormat::UInt8, 2, { 0, 128, 255, 191 })
        << QList<float> { float(-128.0 / 255.0), float(127.0 / 255.0) }
        << QList<float> { 0.0f, float(63.0 / 255.0) } << float(128.0 / 255.0);
    QTest::newRow("signed 16-bit divides by 32768")
        << bufferOf<qint16>(QAudioFormat::Int16, 2, { -32768, 16384, -16384, 1 })
        << QList<float> { -1.0f, -0.5f } << QList<float> { 0.5f, float(1.0 / 32768.0) } << 1.0f;
    QTest::newRow("signed 32-bit divides by 2^31") << bufferOf<qint32>(
        QAudioFormat::Int32, 2, { std::numeric_limits<qint32>::min(), 1 << 30, -(1 << 29), 0 })
                                                   << QList<float> { -1.0f, -0.25f }
                                                   << QList<float> { 0.5f, 0.0f } << 1.0f;
    QTest::newRow("float kept as stored, beyond 1 too")
        << bufferOf<float>(QAudioFormat::Float, 2, { 0.25f, -1.5f, 0.125f, 0.75f })
        << QList<float> { 0.25f, 0.125f } << QList<float> { -1.5f, 0.75f } << 1.5f;
    QTest::newRow("mono gives a silent right channel")
        << bufferOf<qint16>(QAudioFormat::Int16, 1, { 8192, -16384, 4096 })
        << QList<float> { 0.25f, -0.5f, 0.125f } << QList<float> { 0.0f, 0.0f, 0.0f } << 0.5f;
    // The frames are (0.1, 0.2, -0.9) and (0.3, 0.4, 0.5); -0.9 belongs to the third channel and
    // still sets the peak to 0.9.
    QTest::newRow("third channel raises the peak but is dropped")
        << bufferOf<float>(QAudioFormat::Float, 3, { 0.1f, 0.2f, -0.9f, 0.3f, 0.4f, 0.5f })
        << QList<float> { 0.1f, 0.3f } << QList<float> { 0.2f, 0.4f } << 0.9f;

    // Infinities and NaN are no level: they read as silence and never reach the peak.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QTest::newRow("non-finite stereo reads as 0")
        << bufferOf<float>(QAudioFormat::Float, 2, { inf, 0.5f, nan, -inf, -0.25f, 0.125f })
        << QList<float> { 0.0f, 0.0f, -0.25f } << QList<float> { 0.5f, 0.0f, 0.125f } << 0.5f;
    QTest::newRow("non-finite mono reads as 0")
        << bufferOf<float>(QAudioFormat::Float, 1, { -inf, 0.3f, nan })
        << QList<float> { 0.0f, 0.3f, 0.0f } << QList<float> { 0.0f, 0.0f, 0.0f } << 0.3f;
    QTest::newRow("non-finite beyond the second channel leaves the peak alone")
        << bufferOf<float>(QAudioFormat::Float, 3, { 0.1f, 0.2f, inf, nan, 0.3f, -nan })
        << QList<float> { 0.1f, 0.0f } << QList<float> { 0.2f, 0.3f } << 0.3f;
}

void tst_AudioConversion::convertsEverySampleFormat()
{
    QFETCH(QAudioBuffer, buffer);
    QFETCH(QList<float>, left);
    QFETCH(QList<float>, right);
    QFETCH(float, peak);

    // appendFrames adds to what it is given, so empty lists and a peak of 0 make the result this
    // buffer's alone.
    QList<float> l;
    QList<float> r;
    float maxAmplitude = 0.0f;
    AudioConversion::appendFrames(buffer, l, r, maxAmplitude);
    QCOMPARE(l, left);
    QCOMPARE(r, right);
    QCOMPARE(maxAmplitude, peak);
}

void tst_AudioConversion::appendsAfterEarlierBuffers()
{
    QList<float> l { 0.5f };
    QList<float> r { -0.5f };
    float maxAmplitude = 0.75f;
    AudioConversion::appendFrames(
        bufferOf<float>(QAudioFormat::Float, 2, { 0.1f, 0.2f }), l, r, maxAmplitude);
    QCOMPARE(l, (QList<float> { 0.5f, 0.1f }));
    QCOMPARE(r, (QList<float> { -0.5f, 0.2f }));
    // A quieter buffer leaves the peak of the earlier ones.
    QCOMPARE(maxAmplitude, 0.75f);
}

void tst_AudioConversion::computeMinMaxBounds_data()
{
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<qsizetype>("end");
    QTest::addColumn<MinMaxPair>("expected");

    // The list is { 0.5, -0.25, 1.0, -1.0, 0.0 }.
    QTest::newRow("whole list") << qsizetype(0) << qsizetype(5) << MinMaxPair(-1.0f, 1.0f);
    QTest::newRow("inner range") << qsizetype(0) << qsizetype(2) << MinMaxPair(-0.25f, 0.5f);
    // 512 is lowered to 5, which leaves the elements -1.0 and 0.0.
    QTest::newRow("end beyond the size is lowered")
        << qsizetype(3) << qsizetype(512) << MinMaxPair(-1.0f, 0.0f);
    // There is no element at index 5, so the result is a pair of zeros.
    QTest::newRow("start at the size") << qsizetype(5) << qsizetype(9) << MinMaxPair(0.0f, 0.0f);
    // An empty range inside the list still yields the element at start, here list[2] = 1.0, as
    // both bounds.
    QTest::newRow("start equal to end") << qsizetype(2) << qsizetype(2) << MinMaxPair(1.0f, 1.0f);
}

void tst_AudioConversion::computeMinMaxBounds()
{
    QFETCH(qsizetype, start);
    QFETCH(qsizetype, end);
    QFETCH(MinMaxPair, expected);
    const QList<float> list { 0.5f, -0.25f, 1.0f, -1.0f, 0.0f };
    QCOMPARE(AudioConversion::computeMinMax(list, start, end), expected);
}

QTEST_GUILESS_MAIN(tst_AudioConversion)
#include "tst_audioconversion.moc"
