/*
 * Checks the session file format through its plain functions, with no window or event loop
 * involved. Most tests are pairs: a _data function fills a table of rows, and the function of the
 * same name runs once per row and fetches the columns by name. The sanitiser rows patch one valid
 * sample and compare the whole result, so a side effect on another member shows up. The last test
 * is driven by the member table of the program itself and ties the writer, the reader and the
 * sanitiser to it.
 */
#include "samples/Sample.h"
#include "samples/SampleFileKeys.h"
#include "session/SessionDataSanitizer.h"
#include "session/SessionFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The session file format without a window: file names, where the audio is found, what counts
// as a session document, and how the values of a hand-edited file are made safe.
class TestSessionFile : public QObject
{
    Q_OBJECT

private slots:
    void suffix_data();
    void suffix();
    void audioLookup_data();
    void audioLookup();
    void relativePathForms_data();
    void relativePathForms();
    void parse_data();
    void parse();
    void sanitizedSample_data();
    void sanitizedSample();
    void sanitizedSampleData();
    void everySampleMemberIsWrittenReadAndSanitized();
};

// Rows whose expected path equals the input are those that already carry the suffix. The test
// relies on this, so a new row needs no extra column for hasSessionSuffix.
void TestSessionFile::suffix_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no suffix gets one") << u"/tmp/a"_qs << u"/tmp/a.odr"_qs;
    QTest::newRow("lower-case suffix kept") << u"/tmp/a.odr"_qs << u"/tmp/a.odr"_qs;
    QTest::newRow("capital suffix kept") << u"/tmp/a.ODR"_qs << u"/tmp/a.ODR"_qs;
    QTest::newRow("mixed-case suffix kept") << u"/tmp/a.oDr"_qs << u"/tmp/a.oDr"_qs;
    QTest::newRow("other extension gets one") << u"/tmp/a.json"_qs << u"/tmp/a.json.odr"_qs;
    QTest::newRow("suffix inside the name gets one")
        << u"/tmp/a.odr.bak"_qs << u"/tmp/a.odr.bak.odr"_qs;
    QTest::newRow("suffix without its dot gets one") << u"/tmp/aodr"_qs << u"/tmp/aodr.odr"_qs;
}

void TestSessionFile::suffix()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(SessionFile::withSessionSuffix(path), expected);
    // A path that came back unchanged must have had the suffix. For /tmp/a.json the expected path
    // is /tmp/a.json.odr, the two differ, and hasSessionSuffix has to return false.
    QCOMPARE(SessionFile::hasSessionSuffix(path), path == expected);
}

void TestSessionFile::audioLookup_data()
{
    // Layout inside a temporary folder: now/set.odr is the session file, now/track.wav and
    // then/track.wav are audio files, now/folder.wav is a folder.
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("absolutePath");
    QTest::addColumn<QString>("expected");
    // <root> is a placeholder, since the temporary folder does not exist yet when the rows are
    // built; audioLookup puts the real path in.
    QTest::newRow("moved together: relative path wins over a stale absolute one")
        << u"track.wav"_qs << u"<root>/gone/track.wav"_qs << u"<root>/now/track.wav"_qs;
    QTest::newRow("relative path wins even when the absolute one exists")
        << u"track.wav"_qs << u"<root>/then/track.wav"_qs << u"<root>/now/track.wav"_qs;
    // Seen from now, two steps up lead out of the temporary folder altogether, so the relative
    // path is expected to find nothing and the absolute one has to serve.
    QTest::newRow("moved alone: absolute path found")
        << u"../../elsewhere/track.wav"_qs << u"<root>/then/track.wav"_qs
        << u"<root>/then/track.wav"_qs;
    QTest::newRow("relative path through a parent folder")
        << u"../then/track.wav"_qs << QString() << u"<root>/then/track.wav"_qs;
    QTest::newRow("neither exists") << u"missing.wav"_qs << u"<root>/missing.wav"_qs << QString();
    QTest::newRow("both empty: the session folder itself is no audio file")
        << QString() << QString() << QString();
    QTest::newRow("relative path naming a folder falls back to the absolute path")
        << u"folder.wav"_qs << u"<root>/then/track.wav"_qs << u"<root>/then/track.wav"_qs;
    QTest::newRow("absolute path naming a folder") << QString() << u"<root>/now"_qs << QString();
}

void TestSessionFile::audioLookup()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, absolutePath);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    // folder.wav is created as a folder with an audio file's name, so a lookup that tests the name
    // or mere existence would wrongly accept it. The call creates now as its parent as well.
    QVERIFY(QDir(root).mkpath(u"now/folder.wav"_qs));
    QVERIFY(QDir(root).mkpath(u"then"_qs));
    for (const QString& name : { u"now/track.wav"_qs, u"then/track.wav"_qs }) {
        // Opening for writing creates the file, and it stays empty: the lookup has to find the
        // file, not decode it.
        QFile file(root + u'/' + name);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    }

    QJsonObject audioData;
    audioData.insert(SessionFile::RelativePathKey, relativePath);
    // For the first row this gives a path below a folder named gone, which is never created, so
    // the absolute path is stale as intended.
    audioData.insert(SessionFile::AbsolutePathKey, absolutePath.replace(u"<root>"_qs, root));
    // No file is written at this path. It serves as the place from which the relative path is
    // resolved.
    const QString sessionPath = root + u"/now/set.odr"_qs;
    const QString found = SessionFile::resolveAudioPath(audioData, sessionPath);
    // Both sides are cleaned because a path may come back as now/../then/track.wav, which names
    // the same file as then/track.wav. An empty path stays empty, so the rows that expect no audio
    // still compare correctly.
    QCOMPARE(QDir::cleanPath(found), QDir::cleanPath(expected.replace(u"<root>"_qs, root)));
}

void TestSessionFile::relativePathForms_data()
{
    QTest::addColumn<QString>("audioPath");
    QTest::addColumn<QString>("sessionPath");
    QTest::addColumn<QString>("relativePath");
    // The folders in these rows are made up and need not exist, so the relative path has to follow
    // from the two path strings. From /home/u/sets, for example, /home/u/Music/track.wav is one
    // step up and then down into Music.
    QTest::newRow("next to the session file")
        << u"/home/u/set/track.wav"_qs << u"/home/u/set/live.odr"_qs << u"track.wav"_qs;
    QTest::newRow("in a sibling folder")
        << u"/home/u/Music/track.wav"_qs << u"/home/u/sets/live.odr"_qs << u"../Music/track.wav"_qs;
    QTest::newRow("below the session folder")
        << u"/home/u/sets/audio/a.flac"_qs << u"/home/u/sets/live.odr"_qs << u"audio/a.flac"_qs;
    QTest::newRow("no audio") << QString() << u"/home/u/sets/live.odr"_qs << QString();
}

void TestSessionFile::relativePathForms()
{
    QFETCH(QString, audioPath);
    QFETCH(QString, sessionPath);
    QFETCH(QString, relativePath);
    const QJsonObject audioData = SessionFile::audioData(audioPath, sessionPath);
    QCOMPARE(audioData.value(SessionFile::RelativePathKey).toString(), relativePath);
    QCOMPARE(audioData.value(SessionFile::AbsolutePathKey).toString(), audioPath);
    // Reading a missing key as a string also gives an empty string, so the comparisons above
    // cannot tell a missing key from an empty path. The size proves that both keys are written
    // even without audio.
    QCOMPARE(audioData.size(), 2);
}

// A text counts as a session when it is complete, valid JSON with an object at its root. Members
// are not required, which is why the empty object passes.
void TestSessionFile::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("isSession");
    QTest::newRow("empty object") << QByteArray("{}") << true;
    // The three bytes are the UTF-8 byte-order mark that some editors put in front of a text.
    QTest::newRow("object with a byte-order mark") << QByteArray("\xEF\xBB\xBF{}") << true;
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("array root") << QByteArray("[{}]") << false;
    QTest::newRow("number root") << QByteArray("1.0") << false;
    QTest::newRow("truncated object") << QByteArray("{\"formatVersion\": \"1.0\"") << false;
    QTest::newRow("trailing garbage") << QByteArray("{} x") << false;
    QTest::newRow("not a number") << QByteArray("{\"a\": NaN}") << false;
    // The largest double is about 1.8e308, so this number is valid JSON grammar without a finite
    // value.
    QTest::newRow("number beyond double") << QByteArray("{\"a\": 1e999}") << false;
    // The length is given because the first byte is zero. Without it the text would end there and
    // the row would repeat the empty file.
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe", 4) << false;
    // Opens 5000 arrays inside each other, which must end in a parse error and not in an exhausted
    // stack. The brackets are never closed, so the text is invalid whatever depth the parser
    // allows.
    QTest::newRow("deep nesting") << QByteArray("{\"a\":" + QByteArray(5000, '[')) << false;
}

void TestSessionFile::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, isSession);
    QCOMPARE(SessionFile::parse(text).has_value(), isSession);
}

namespace {

// The base for the patched rows. Its values have to pass the sanitiser unchanged, and its rate of
// 48000 differs from the 22050 passed as the audio's rate, so a rate that was replaced can be told
// from one that was kept.
QJsonObject validSample()
{
    return QJsonDocument::fromJson(R"({
        "sampleRate": 48000, "name": "Kick", "startTime": 96000, "durationTime": 24000,
        "beatCount": 0.5, "durationMode": 2, "spmOnlyInteger": false, "bpmOnlyInteger": true,
        "toExport": true, "exported": true, "startLocked": true, "endLocked": false,
        "durationLocked": true })")
        .object();
}

} // namespace

void TestSessionFile::sanitizedSample_data()
{
    // Each row changes one member of a valid sample; the others must come through unchanged.
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("expected");

    const qint64 maxFrames = SessionDataSanitizer::MaximumFrames;
    QTest::newRow("valid value kept")
        << QByteArray(R"({})") << u"startTime"_qs << QJsonValue(96000);
    // 123456789012 is far above 4294967295, the largest unsigned 32-bit number, so a position
    // squeezed through 32 bits would come back changed.
    QTest::newRow("start beyond 32 bits kept")
        << QByteArray(R"({"startTime": 123456789012})") << u"startTime"_qs
        << QJsonValue(qint64(123456789012));
    QTest::newRow("negative start becomes 0")
        << QByteArray(R"({"startTime": -5})") << u"startTime"_qs << QJsonValue(0);
    QTest::newRow("huge start capped")
        << QByteArray(R"({"startTime": 1e300})") << u"startTime"_qs << QJsonValue(maxFrames);
    QTest::newRow("fractional start cut to whole frames")
        << QByteArray(R"({"startTime": 10.75})") << u"startTime"_qs << QJsonValue(10);
    QTest::newRow("start as text reads 0")
        << QByteArray(R"({"startTime": "96000"})") << u"startTime"_qs << QJsonValue(0);
    QTest::newRow("zero duration becomes the minimum length") << QByteArray(
        R"({"durationTime": 0})") << u"durationTime"_qs << QJsonValue(Sample::MinimumDuration);
    QTest::newRow("negative duration becomes the minimum length") << QByteArray(
        R"({"durationTime": -44100})") << u"durationTime"_qs << QJsonValue(Sample::MinimumDuration);
    // A null in a patch makes the test remove the member, so this row covers an absent key and not
    // a null value.
    QTest::newRow("missing duration becomes the minimum length") << QByteArray(
        R"({"durationTime": null})") << u"durationTime"_qs << QJsonValue(Sample::MinimumDuration);
    QTest::newRow("short positive duration kept")
        << QByteArray(R"({"durationTime": 800})") << u"durationTime"_qs << QJsonValue(800);
    // 9.3e18 lies just above the largest signed 64-bit number, about 9.22e18. The cap has to be
    // applied before the double is converted, as converting a value out of range is undefined.
    QTest::newRow("huge duration capped")
        << QByteArray(R"({"durationTime": 9.3e18})") << u"durationTime"_qs << QJsonValue(maxFrames);
    QTest::newRow("sample rate 0 takes the audio's rate")
        << QByteArray(R"({"sampleRate": 0})") << u"sampleRate"_qs << QJsonValue(22050);
    QTest::newRow("negative sample rate takes the audio's rate")
        << QByteArray(R"({"sampleRate": -44100})") << u"sampleRate"_qs << QJsonValue(22050);
    // Frames per minute are the rate times 60. 35791394 gives 2147483640, which fits below
    // 2147483647; 35791395 gives 2147483700 and does not. This row and the next hold both sides of
    // that limit.
    QTest::newRow("sample rate overflowing frames per minute takes the audio's rate")
        << QByteArray(R"({"sampleRate": 35791395})") << u"sampleRate"_qs << QJsonValue(22050);
    QTest::newRow("largest sample rate with 32-bit frames per minute kept")
        << QByteArray(R"({"sampleRate": 35791394})") << u"sampleRate"_qs << QJsonValue(35791394);
    QTest::newRow("sample rate as text takes the audio's rate")
        << QByteArray(R"({"sampleRate": "48000"})") << u"sampleRate"_qs << QJsonValue(22050);
    QTest::newRow("duration mode beyond the three modes is free")
        << QByteArray(R"({"durationMode": 3})") << u"durationMode"_qs << QJsonValue(0);
    QTest::newRow("negative duration mode is free")
        << QByteArray(R"({"durationMode": -1})") << u"durationMode"_qs << QJsonValue(0);
    // Cutting 1.5 to a whole number would turn it into mode 1, a valid mode the file never named.
    QTest::newRow("fractional duration mode is free")
        << QByteArray(R"({"durationMode": 1.5})") << u"durationMode"_qs << QJsonValue(0);
    QTest::newRow("duration mode as boolean is free")
        << QByteArray(R"({"durationMode": true})") << u"durationMode"_qs << QJsonValue(0);
    QTest::newRow("beat-count mode kept")
        << QByteArray(R"({"durationMode": 1})") << u"durationMode"_qs << QJsonValue(1);
    QTest::newRow("huge beat count capped")
        << QByteArray(R"({"beatCount": 1e300})") << u"beatCount"_qs
        << QJsonValue(SessionDataSanitizer::MaximumBeatCount);
    QTest::newRow("negative beat count becomes 0")
        << QByteArray(R"({"beatCount": -4})") << u"beatCount"_qs << QJsonValue(0.0);
    QTest::newRow("zero beat count kept")
        << QByteArray(R"({"beatCount": 0})") << u"beatCount"_qs << QJsonValue(0.0);
    // The sixteen digits read back as the same double as 1.0 / 3.0, so the exact comparison holds.
    QTest::newRow("third of a beat kept") << QByteArray(R"({"beatCount": 0.3333333333333333})")
                                          << u"beatCount"_qs << QJsonValue(1.0 / 3.0);
    QTest::newRow("beat count as text becomes 0")
        << QByteArray(R"({"beatCount": "4"})") << u"beatCount"_qs << QJsonValue(0.0);
    QTest::newRow("name as number becomes empty")
        << QByteArray(R"({"name": 12})") << u"name"_qs << QJsonValue(QString());
    QTest::newRow("flag as number becomes false")
        << QByteArray(R"({"startLocked": 1})") << u"startLocked"_qs << QJsonValue(false);
    QTest::newRow("missing flag becomes false")
        << QByteArray(R"({"toExport": null})") << u"toExport"_qs << QJsonValue(false);
}

void TestSessionFile::sanitizedSample()
{
    QFETCH(QByteArray, patch);
    QFETCH(QString, key);
    QFETCH(QJsonValue, expected);

    QJsonObject input = validSample();
    const QJsonObject changes = QJsonDocument::fromJson(patch).object();
    // Merges the patch into the valid sample: null removes a member, other values replace it.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isNull())
            input.remove(it.key());
        else
            input.insert(it.key(), it.value());
    }

    const QJsonObject result = SessionDataSanitizer::sample(input, 22050);
    QJsonObject expectedObject = validSample();
    // The expected member is inserted even where the patch removed it from the input, so the
    // sanitiser has to supply it. Comparing whole objects also catches a change to a member the
    // row does not mention.
    expectedObject.insert(key, expected);
    QCOMPARE(result, expectedObject);
}

void TestSessionFile::sanitizedSampleData()
{
    // A sample list whose elements are not all objects, read with an unusable audio rate.
    const QJsonObject input = QJsonDocument::fromJson(R"({
        "samples": [ 7, { "name": "B", "sampleRate": 0 }, "x" ],
        "selectedSampleIndex": 1, "unknownMember": [1] })")
                                  .object();
    // With an audio rate of 0 there is nothing usable to fall back on, so the samples end up with
    // DefaultSampleRate.
    const QJsonObject result = SessionDataSanitizer::sampleData(input, 0);
    QCOMPARE(result.value(u"selectedSampleIndex"_qs), QJsonValue(1));
    QCOMPARE(result.value(u"unknownMember"_qs), input.value(u"unknownMember"_qs));

    const QJsonArray samples = result.value(u"samples"_qs).toArray();
    // The number and the text in the list become default samples instead of being dropped.
    // Dropping the 7 would move B from index 1 to 0, and the selected index of 1 would then point
    // at another sample.
    QCOMPARE(samples.size(), 3);
    for (int i = 0; i < samples.size(); ++i) {
        const QJsonObject sample = samples.at(i).toObject();
        // A sanitised sample carries the full set of members whatever the input had. This number
        // has to grow when a member is added to the format.
        QCOMPARE(sample.size(), 13);
        QCOMPARE(sample.value(u"name"_qs).toString(), i == 1 ? u"B"_qs : QString());
        QCOMPARE(sample.value(u"sampleRate"_qs).toInt(), SessionDataSanitizer::DefaultSampleRate);
        QCOMPARE(sample.value(u"durationTime"_qs).toInteger(), Sample::MinimumDuration);
        QCOMPARE(sample.value(u"durationMode"_qs).toInt(), int(Sample::FreeDuration));
    }

    // Without a sample list the result has an empty one; a missing selection stays missing.
    const QJsonObject empty = SessionDataSanitizer::sampleData(QJsonObject(), 44100);
    QCOMPARE(empty.value(u"samples"_qs), QJsonValue(QJsonArray()));
    QVERIFY(!empty.contains(u"selectedSampleIndex"_qs));
}

// Builds one sample from the member table, sends it through the reader and back out through the
// writer, then through the sanitiser. A new member of a known kind is covered without a change
// here. A new kind needs a case in the switch, or its member is absent from the input and the
// comparisons fail.
void TestSessionFile::everySampleMemberIsWrittenReadAndSanitized()
{
    // One usable value per member of the table, none of them what a missing member reads as,
    // so a member that the reader skips comes back changed.
    QJsonObject input;
    QStringList tableKeys;
    for (const SampleFileKeys::Member& member : SampleFileKeys::SampleMembers) {
        // A repeated key would overwrite its own value in the input, and the key list would be
        // longer than the object's.
        QVERIFY2(!tableKeys.contains(member.key), qPrintable(QString(member.key)));
        tableKeys.append(member.key);
        switch (member.kind) {
        case SampleFileKeys::Kind::SampleRate:
            input.insert(member.key, 48000);
            break;
        case SampleFileKeys::Kind::Position:
            input.insert(member.key, 12345);
            break;
        case SampleFileKeys::Kind::Length:
            input.insert(member.key, 6789);
            break;
        case SampleFileKeys::Kind::BeatCount:
            input.insert(member.key, 3.5);
            break;
        case SampleFileKeys::Kind::DurationMode:
            input.insert(member.key, int(Sample::DurationByBeatPerMinute));
            break;
        case SampleFileKeys::Kind::Flag:
            input.insert(member.key, true);
            break;
        case SampleFileKeys::Kind::Text:
            input.insert(member.key, u"Loop"_qs);
            break;
        }
    }
    // QJsonObject returns its keys in sorted order, so the table's own order must not matter in
    // the comparisons below.
    tableKeys.sort();

    // The writer writes exactly the members of the table, and the reader reads each of them.
    const std::unique_ptr<Sample> sample(Sample::fromJson(input, nullptr));
    const QJsonObject written = sample->toJson();
    QCOMPARE(written.keys(), tableKeys);
    // The keys alone would match even if the reader lost a value and the writer wrote a default.
    // Comparing the values closes that gap.
    QCOMPARE(written, input);

    // The sanitiser passes every usable member on and supplies every missing one.
    QCOMPARE(SessionDataSanitizer::sample(input, 22050), input);
    // An empty input shows that the sanitiser fills in the complete key set by itself.
    QCOMPARE(SessionDataSanitizer::sample(QJsonObject(), 22050).keys(), tableKeys);
}

QTEST_GUILESS_MAIN(TestSessionFile)
#include "tst_sessionfile.moc"
