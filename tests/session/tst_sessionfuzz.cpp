/*
 * Damages one built-in session at random and checks that the sample list stays consistent after
 * each input. Mutator makes the inputs: mutate() damages the whole text for
 * SessionReaderCheck::run(), while mutateSampleData() is milder and feeds a real SessionManager
 * with files and decoding. Qt Test runs initTestCase() first, so seed and input count are settled
 * before either test. All randomness comes from that one seed. Both tests also count the inputs
 * that got far enough, so a run that hardly gets past the parser fails.
 */
#include "SessionReaderCheck.h"
#include "SessionWindow.h"

#include "samples/SampleListModel.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <random>

// Seeded random mutations of session files fed to the session reader: it must never crash,
// hang or leave the sample list inconsistent. The seed and the number of inputs can be set
// with ONDRELLE_FUZZ_SEED and ONDRELLE_FUZZ_ITERATIONS to reproduce or extend a run.
class TestSessionFuzz : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mutatedSessionFiles();
    void mutatedSessionsThroughTheManager();

private:
    quint64 m_seed = 20240611;
    // The manager test divides this by 500, so the default gives it 100 inputs.
    int m_iterations = 50000;
};

namespace {

// The three samples use duration modes 1, 2 and 0, and the last has a sample rate of its own. The
// absolute path is meant to lead nowhere, so the manager test finds its audio through the relative
// one.
const QByteArray SeedSession = R"({
    "audioData": { "absolutePath": "/nonexistent/track.wav", "relativePath": "track.wav" },
    "formatVersion": "1.0",
    "sampleData": {
        "samples": [
            { "beatCount": 0.5, "bpmOnlyInteger": false, "durationLocked": false,
              "durationMode": 1, "durationTime": 22050, "endLocked": true, "exported": false,
              "name": "Kick", "sampleRate": 44100, "spmOnlyInteger": true,
              "startLocked": false, "startTime": 123456, "toExport": true },
            { "beatCount": 0.3333333333333333, "bpmOnlyInteger": true, "durationLocked": true,
              "durationMode": 2, "durationTime": 14700, "endLocked": false, "exported": true,
              "name": "Snare", "sampleRate": 44100, "spmOnlyInteger": false,
              "startLocked": true, "startTime": 0, "toExport": false },
            { "beatCount": 4, "bpmOnlyInteger": false, "durationLocked": false,
              "durationMode": 0, "durationTime": 88200, "endLocked": false, "exported": false,
              "name": "", "sampleRate": 48000, "spmOnlyInteger": false,
              "startLocked": false, "startTime": 7, "toExport": true }
        ],
        "selectedSampleIndex": 1
    }
})";

// Spliced into the text as they stand by bytewise(). Several numbers sit just past an integer
// limit: 2147483648 is one more than a signed 32-bit integer holds, 18446744073709551616 one more
// than an unsigned 64-bit one. The last two entries are single bytes that do not form valid UTF-8
// by themselves.
const char* const Tokens[] = { "{", "}", "[", "]", ",", ":", "\"", "\\u0000", "null", "true",
    "false", "0", "-1", "1e308", "-1e308", "1e-320", "0.5", "2147483648", "9223372036854775807",
    "18446744073709551616", "-0", "\"sampleRate\"", "\"durationTime\"", "\"startTime\"",
    "\"beatCount\"", "\"durationMode\"", "\"samples\"", "\"selectedSampleIndex\"", "\"sampleData\"",
    "\"audioData\"", "\"relativePath\"", "\"..\"", "\"/\"", "\xff", "\xc3" };

// Each output depends on the seed and on all draws made before it. Adding, removing or reordering
// a draw therefore changes the later inputs of a known seed, and reproducing input 500 means
// generating the ones before it too.
class Mutator
{
public:
    explicit Mutator(quint64 seed) : m_random(seed) { }

    QByteArray mutate(const QByteArray& seed)
    {
        // A third of the inputs skip the structural step and a quarter get no byte mutation, so
        // about one in twelve is the seed unchanged.
        QByteArray text = pick(3) == 0 ? seed : structural(seed);
        const int byteMutations = pick(4);
        for (int i = 0; i < byteMutations; ++i)
            text = bytewise(text);
        return text;
    }

    // Mutations that mostly keep the file readable and its audio findable, so that the
    // input reaches the sample reader behind a real load.
    QByteArray mutateSampleData(const QByteArray& seed)
    {
        QJsonObject root = QJsonDocument::fromJson(seed).object();
        const QString key = QStringLiteral("sampleData");
        // The rounds build on each other and touch only sampleData, so the audio paths and the
        // format version survive them. The depth starts at 1 because the value sits one level
        // below the root.
        for (int rounds = 1 + pick(4); rounds > 0; --rounds)
            root.insert(key, mutateValue(root.value(key), 1));
        QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Compact);
        return pick(4) == 0 ? bytewise(text) : text;
    }

private:
    // Gives 0 to count - 1. The count must be at least 1, as the distribution is undefined for a
    // range that ends before it starts; callers rule out empty containers first.
    int pick(int count) { return int(std::uniform_int_distribution<int>(0, count - 1)(m_random)); }

    QJsonValue interestingValue()
    {
        // Mixes wrong types with numbers at the edges of conversions: 2 to the power of 53, up to
        // which a double holds every integer exactly, the smallest positive double, negative zero
        // and values far beyond any integer type.
        static const QJsonValue values[] = { 0, -1, 1, 2, 3, 1000, 44100, 2147483647,
            qint64(2147483648), qint64(1) << 53, qint64(9223372036854775807), 1e300, -1e300, 0.5,
            1.0 / 3.0, 5e-324, -0.0, 1e6 + 0.5, QString(), QStringLiteral("x"), true, false,
            QJsonValue::Null, QJsonArray(), QJsonObject() };
        return values[pick(int(std::size(values)))];
    }

    // Replaces, removes or multiplies one member somewhere in the document.
    QJsonValue mutateValue(const QJsonValue& value, int depth)
    {
        // One container in four is replaced whole instead of being entered, and from depth 6 on
        // all are, which bounds the recursion.
        if (value.isObject() && depth < 6 && pick(4) != 0) {
            QJsonObject object = value.toObject();
            if (object.isEmpty())
                return object;
            const QStringList keys = object.keys();
            const QString key = keys.at(pick(int(keys.size())));
            switch (pick(6)) {
            case 0:
                object.remove(key);
                break;
            case 1:
                object.insert(key, interestingValue());
                break;
            // Four of the six cases land here, so most changes happen deeper down and the outer
            // structure tends to survive.
            default:
                object.insert(key, mutateValue(object.value(key), depth + 1));
                break;
            }
            return object;
        }
        if (value.isArray() && depth < 6 && pick(4) != 0) {
            QJsonArray array = value.toArray();
            if (array.isEmpty())
                return QJsonArray { interestingValue() };
            const int index = pick(int(array.size()));
            switch (pick(5)) {
            case 0:
                array.removeAt(index);
                break;
            // Appends 0 to 39 copies of one element, so three samples can become up to 42 in one
            // round.
            case 1:
                for (int copies = pick(40); copies > 0; --copies)
                    array.append(array.at(index));
                break;
            case 2:
                array.replace(index, interestingValue());
                break;
            default:
                array.replace(index, mutateValue(array.at(index), depth + 1));
                break;
            }
            return array;
        }
        return interestingValue();
    }

    QByteArray structural(const QByteArray& seed)
    {
        QJsonValue root = QJsonDocument::fromJson(seed).object();
        for (int rounds = 1 + pick(4); rounds > 0; --rounds)
            root = mutateValue(root, 0);
        // A document's root can only be an array or an object. If the rounds left a plain value,
        // toObject() makes it an empty object.
        const QJsonDocument document
            = root.isArray() ? QJsonDocument(root.toArray()) : QJsonDocument(root.toObject());
        return document.toJson(pick(2) ? QJsonDocument::Compact : QJsonDocument::Indented);
    }

    QByteArray bytewise(QByteArray text)
    {
        // Empty text gets position 0, so the insertions still work on it; the two cases that
        // change an existing byte test for emptiness themselves.
        const int position = text.isEmpty() ? 0 : pick(int(text.size()));
        switch (pick(6)) {
        case 0:
            if (!text.isEmpty())
                text[position] = char(text.at(position) ^ (1 << pick(8)));
            break;
        case 1:
            if (!text.isEmpty())
                text[position] = char(pick(256));
            break;
        case 2:
            text.insert(position, Tokens[pick(int(std::size(Tokens)))]);
            break;
        case 3:
            text.remove(position, 1 + pick(16));
            break;
        case 4:
            // Copies up to 64 bytes from one place to another. The extra 1 keeps pick() valid for
            // empty text.
            text.insert(position, text.mid(pick(int(text.size()) + 1), 1 + pick(64)));
            break;
        default:
            text.truncate(position);
            break;
        }
        return text;
    }

    std::mt19937_64 m_random;
};

} // namespace

void TestSessionFuzz::initTestCase()
{
    bool ok = false;
    const quint64 seed = qEnvironmentVariable("ONDRELLE_FUZZ_SEED").toULongLong(&ok);
    if (ok)
        m_seed = seed;
    // An unset or unreadable variable leaves ok false and the default in place. Zero is a valid
    // seed but not a valid number of inputs.
    const int iterations = qEnvironmentVariableIntValue("ONDRELLE_FUZZ_ITERATIONS", &ok);
    if (ok && iterations > 0)
        m_iterations = iterations;
    qInfo("seed %llu, %d inputs", static_cast<unsigned long long>(m_seed), m_iterations);
}

void TestSessionFuzz::mutatedSessionFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sessionPath = dir.filePath(QStringLiteral("fuzz.odr"));

    // One model serves all inputs, so each load also has to cope with the rows the last one left.
    SampleListModel model;
    QAbstractItemModelTester tester(&model);
    Mutator mutator(m_seed);
    // A generator of its own, so that drawing rates does not shift the mutator's sequence.
    std::mt19937 rates(static_cast<std::mt19937::result_type>(m_seed));
    // 0 and -1 are no usable rates, yet samples restored under them must still pass checkSample().
    const int audioRates[] = { 44100, 48000, 8000, 0, -1, 96000 };

    int readable = 0;
    int withSamples = 0;
    for (int i = 0; i < m_iterations; ++i) {
        const QByteArray input = mutator.mutate(SeedSession);
        const int rate = audioRates[rates() % std::size(audioRates)];
        const QString failure = SessionReaderCheck::run(input, model, rate, sessionPath);
        QVERIFY2(failure.isEmpty(),
            qPrintable(QStringLiteral("input %1 (base64 %2): %3")
                           .arg(i)
                           .arg(QString::fromLatin1(input.toBase64()), failure)));
        // The model tester records its failures without leaving this function, so the loop has to
        // ask for them.
        if (QTest::currentTestFailed())
            return;
        if (QJsonDocument::fromJson(input).isObject())
            ++readable;
        if (model.rowCount() > 0)
            ++withSamples;
    }
    // The mutations must reach the sample reader, not only the JSON parser.
    QVERIFY2(readable > m_iterations / 4, qPrintable(QString::number(readable)));
    // With 50000 inputs, more than 12500 must be JSON objects and more than 6250 must end with
    // rows in the model.
    QVERIFY2(withSamples > m_iterations / 8, qPrintable(QString::number(withSamples)));
}

void TestSessionFuzz::mutatedSessionsThroughTheManager()
{
    // Fewer inputs, each decoding real audio: the whole load, continuation included.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(writeWav(dir.filePath(QStringLiteral("track.wav")), 44100, 4410), QString());
    const QString sessionPath = dir.filePath(QStringLiteral("fuzz.odr"));

    SessionWindow window;
    Mutator mutator(m_seed + 1);
    // Fewer than 500 iterations would divide to 0; qMax keeps one input.
    const int inputs = qMax(1, m_iterations / 500);
    int loads = 0;
    for (int i = 0; i < inputs; ++i) {
        const QByteArray input = mutator.mutateSampleData(SeedSession);
        QVERIFY(writeText(sessionPath, input));
        // The spies are created anew for each input and before the load, so their counts start at
        // 0 and miss no signal.
        QSignalSpy started(&window.loader, &AudioLoader::loadingStarted);
        QSignalSpy loaded(&window.session, &SessionManager::sessionLoaded);
        QSignalSpy loadErrors(&window.loader, &AudioLoader::errorOccurred);
        QSignalSpy refused(&window.session, &SessionManager::error);
        window.session.loadSession(QUrl::fromLocalFile(sessionPath));
        // The file is read on a worker: either its audio starts loading or it is refused.
        QTRY_VERIFY_WITH_TIMEOUT(started.count() > 0 || refused.count() > 0, 20000);
        if (started.count() > 0) {
            // The count is looked at first because wait() only notices signals that come after it
            // is called. A decoding error is an accepted ending too.
            QVERIFY2(loaded.count() == 1 || loaded.wait(20000) || loadErrors.count() > 0,
                qPrintable(QString::fromLatin1(input.toBase64())));
            ++loads;
        }
        // This also runs after a refusal, when the window still holds an earlier session that must
        // have stayed consistent.
        const QString failure = SessionReaderCheck::checkModel(window.samples);
        QVERIFY2(failure.isEmpty(),
            qPrintable(QStringLiteral("input %1 (base64 %2): %3")
                           .arg(i)
                           .arg(QString::fromLatin1(input.toBase64()), failure)));
        if (loaded.count() == 1) {
            QVERIFY(!window.session.isDirty());
            QCOMPARE(window.session.currentSessionPath(), sessionPath);
        }
    }
    // Of 100 inputs at least 51 must have got as far as loading audio.
    QVERIFY2(loads > inputs / 2, qPrintable(QString::number(loads)));
}

QTEST_GUILESS_MAIN(TestSessionFuzz)
#include "tst_sessionfuzz.moc"
