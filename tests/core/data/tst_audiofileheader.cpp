/*
 * Checks what AudioFileHeader::read learns from a file: rate, channels, length, whether that
 * length is exact, and how many frames may be reserved for it. Sound files are written to a
 * temporary folder or taken from the fixtures, and some are then cut or have their data size
 * overwritten so that header and content disagree. The remaining inputs are hand-built bytes that
 * must come back as unknown, some with sizes chosen to overflow or to leave the box that holds
 * them.
 */
#include "core/data/AudioFileHeader.h"

#include "AudioFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Big-endian, as the sizes of MP4 boxes are stored: be32(8) is the bytes 0, 0, 0, 8.
QByteArray be32(quint32 value)
{
    const char bytes[4] = { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
    return QByteArray(bytes, 4);
}

// Little-endian, as the sizes in a WAV file are stored; the lowest byte comes first.
QByteArray le32(quint32 value)
{
    const char bytes[4] = { char(value), char(value >> 8), char(value >> 16), char(value >> 24) };
    return QByteArray(bytes, 4);
}

// Overwrites the size field of a WAV file's data chunk.
bool setDataSize(const QString& path, const QByteArray& size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    // The first match is taken as the chunk's name; the size field is the four bytes right after
    // it, hence data + 4. A WAV file starts with RIFF, so a match cannot sit at 0, and -1 means
    // that none was found.
    const qsizetype data = f.readAll().indexOf("data");
    return data > 0 && f.seek(data + 4) && f.write(size) == size.size();
}

} // namespace

class tst_AudioFileHeader : public QObject
{
    Q_OBJECT

private slots:
    void readsOwnRateAndChannels_data();
    void readsOwnRateAndChannels();
    void wavHeaderLongerThanItsData();
    void streamedWavHeaderHasNoExactLength();
    void reserveStaysWithinTheFile();
    void unknownFiles_data();
    void unknownFiles();
};

void tst_AudioFileHeader::readsOwnRateAndChannels_data()
{
    QTest::addColumn<QString>("fixture"); // committed file, or empty to write one
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("native");
    // Where this is false, the frame count is not compared at all.
    QTest::addColumn<bool>("exact");

    const int wav = SF_FORMAT_WAV;
    QTest::newRow("WAV 16-bit decodes natively")
        << QString() << "a.wav" << (wav | SF_FORMAT_PCM_16) << 44100 << 2 << true << true;
    QTest::newRow("WAV 32-bit float decodes natively")
        << QString() << "a.wav" << (wav | SF_FORMAT_FLOAT) << 48000 << 1 << true << true;
    QTest::newRow("WAV 8-bit needs a float request")
        << QString() << "a.wav" << (wav | SF_FORMAT_PCM_U8) << 8000 << 1 << false << true;
    QTest::newRow("WAV 24-bit needs a float request")
        << QString() << "a.wav" << (wav | SF_FORMAT_PCM_24) << 96000 << 6 << false << true;
    QTest::newRow("FLAC 16-bit decodes natively")
        << QString() << "a.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 44100 << 2 << true
        << true;
    QTest::newRow("FLAC 24-bit needs a float request")
        << QString() << "a.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_24) << 88200 << 2 << false
        << true;
    QTest::newRow("Ogg Vorbis decodes natively")
        << QString() << "a.ogg" << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 44100 << 2 << true
        << false;
    QTest::newRow("MP3 with a length tag needs a float request")
        << QString() << "a.mp3" << (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) << 32000 << 1
        << false << true;
    QTest::newRow("AAC in MP4") << "tone-44100-stereo.m4a" << QString() << 0 << 44100 << 2 << false
                                << false;
    QTest::newRow("AAC in ADTS") << "tone-22050-mono.aac" << QString() << 0 << 22050 << 1 << false
                                 << false;
}

void tst_AudioFileHeader::readsOwnRateAndChannels()
{
    QFETCH(QString, fixture);
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(bool, native);
    QFETCH(bool, exact);

    QTemporaryDir dir;
    QString path;
    const qint64 frames = 12345;
    // A row names either a fixture or a file to write. The fixtures do not have 12345 frames,
    // which does no harm because their exact column is false.
    if (fixture.isEmpty()) {
        path = dir.filePath(name);
        QCOMPARE(AudioFixtures::write(
                     path, AudioFixtures::sine(rate, channels, frames, 440.0, 0.5f), format),
            QString());
    } else {
        path = QFINDTESTDATA(QStringLiteral("fixtures/") + fixture);
    }
    QVERIFY(!path.isEmpty());

    const AudioFileHeader header = AudioFileHeader::read(path);
    QVERIFY(header.isKnown());
    QCOMPARE(header.sampleRate, rate);
    QCOMPARE(header.channelCount, channels);
    QCOMPARE(header.nativeDecodes, native);
    QCOMPARE(header.exactFrames, exact);
    // The header states its own margin; with a tolerance of 0 the count must be 12345 to the
    // frame.
    if (exact)
        QVERIFY(std::abs(header.frames - frames) <= header.frameTolerance);
}

void tst_AudioFileHeader::wavHeaderLongerThanItsData()
{
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.wav"));
    QCOMPARE(AudioFixtures::write(whole, AudioFixtures::sine(44100, 2, 10000, 440.0, 0.5f),
                 SF_FORMAT_WAV | SF_FORMAT_PCM_16),
        QString());
    QFile in(whole);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QFile out(dir.filePath(QStringLiteral("cut.wav")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    // 10000 stereo 16-bit frames are 40000 bytes of data, so half the file holds about 5000 of
    // them while the size field, copied from the start, still says 40000.
    out.write(in.read(in.size() / 2));
    out.close();

    // libsndfile alone would report the frames that are left; the header's own count is
    // what shows the file was cut.
    const AudioFileHeader header = AudioFileHeader::read(out.fileName());
    QVERIFY(header.exactFrames);
    QCOMPARE(header.frames, 10000);
}

void tst_AudioFileHeader::streamedWavHeaderHasNoExactLength()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stream.wav"));
    QCOMPARE(AudioFixtures::write(path, AudioFixtures::sine(44100, 2, 1000, 440.0, 0.5f),
                 SF_FORMAT_WAV | SF_FORMAT_PCM_16),
        QString());
    // A writer that could not seek back leaves the data size at all ones.
    QVERIFY(setDataSize(path, QByteArray(4, '\xff')));

    const AudioFileHeader header = AudioFileHeader::read(path);
    QVERIFY(header.isKnown());
    QVERIFY(!header.exactFrames);
}

void tst_AudioFileHeader::reserveStaysWithinTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liar.wav"));
    QCOMPARE(AudioFixtures::write(path, AudioFixtures::sine(44100, 2, 1000, 440.0, 0.5f),
                 SF_FORMAT_WAV | SF_FORMAT_PCM_16),
        QString());
    const AudioFileHeader honest = AudioFileHeader::read(path);
    QCOMPARE(honest.frames, 1000);
    QCOMPARE(honest.framesToReserve(), 1000);

    // A 4 kB file whose data chunk claims a billion frames of 16-bit stereo.
    QVERIFY(setDataSize(path, le32(0xfffffff0u)));

    const AudioFileHeader liar = AudioFileHeader::read(path);
    // 0xfffffff0 is 4294967280 bytes; at 4 bytes a frame the header claims 1073741820 frames. The
    // claim is reported unchanged, and it is framesToReserve that the real file size holds down.
    QCOMPARE(liar.frames, 0xfffffff0 / 4);
    QCOMPARE(liar.fileBytes, QFileInfo(path).size());
    QVERIFY(liar.framesToReserve() > 0);
    QVERIFY(liar.framesToReserve() <= liar.fileBytes * AudioFileHeader::MaxFramesPerByte);
}

void tst_AudioFileHeader::unknownFiles_data()
{
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("not audio at all, just words\n");
    // The length is given because the content holds zero bytes, and the literal is split because
    // \x10f would be read as one escape.
    QTest::newRow("MP4 box header without a movie") << QByteArray("\0\0\0\x10"
                                                                  "ftypM4A \0\0\0\0",
        16);
    QTest::newRow("lone ADTS sync bytes") << QByteArray("\xff\xf1\x50\x80\x02\x1f\xfc", 7) + "tail";

    // Sizes that overflow a position when added to it unchecked (64 bytes each).
    const auto box = [](quint32 size, const char* type, const QByteArray& payload = {}) {
        // The size is written as passed and not worked out from the payload, so a row can make a
        // box claim more or less than it holds.
        return be32(size) + QByteArray(type, 4) + payload;
    };
    // A size field of 1 announces a 64-bit size after the type, which makes the header 16 bytes
    // long.
    const auto wideBox = [](quint64 size, const char* type) {
        return be32(1) + QByteArray(type, 4) + be32(quint32(size >> 32)) + be32(quint32(size));
    };
    const auto padded = [](QByteArray bytes) {
        bytes.append(QByteArray(64 - bytes.size(), '\0'));
        return bytes;
    };
    // The second box starts at 8, and 8 + 0x7ffffffffffffff8 is 2^63, one more than a signed
    // 64-bit position can hold.
    QTest::newRow("box after another claiming 2^63 bytes")
        << padded(box(8, "free") + wideBox(0x7ffffffffffffff8ull, "free"));
    QTest::newRow("box claiming 2^64 - 1 bytes") << padded(wideBox(~0ull, "moov"));
    // Stepping by 4 bytes would land inside the box's own 16-byte header.
    QTest::newRow("box claiming fewer bytes than its own header")
        << padded(box(8, "free") + wideBox(4, "moov"));
    // The movie claims 64 bytes, the whole padded file; the track inside starts at 8 and claims
    // almost 4 GiB.
    QTest::newRow("track claiming more than its movie")
        << padded(box(64, "moov", box(0xfffffff0u, "trak", box(8, "mdia"))));
}

void tst_AudioFileHeader::unknownFiles()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    // The name ends in .aac whatever the content, so the extension alone must not make a file
    // known.
    QFile f(dir.filePath(QStringLiteral("unknown.aac")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    const AudioFileHeader header = AudioFileHeader::read(f.fileName());
    QVERIFY(!header.isKnown());
    QCOMPARE(header.frames, AudioFileHeader::UnknownFrames);
    QVERIFY(!AudioFileHeader::read(dir.filePath(QStringLiteral("missing.wav"))).isKnown());
}

QTEST_GUILESS_MAIN(tst_AudioFileHeader)
#include "tst_audiofileheader.moc"
