/*
 * Takes one byte string through the stages of a session load, then through a run of edits, and
 * reports the first broken rule as text. run() parses the bytes, resolves the audio path, resets
 * the model for that audio and restores the samples in slices; checkModel() then tests row count,
 * selection and each sample through checkSample(). The caller owns the model and can look at its
 * rows afterwards. Input refused before the reset leaves in it what the previous call put there,
 * and also returns an empty string.
 */
#include "SessionReaderCheck.h"

#include "samples/SampleFileKeys.h"
#include "samples/SampleListModel.h"
#include "session/SessionDataSanitizer.h"
#include "session/SessionFile.h"

#include <QFileInfo>
#include <QJsonArray>

#include <cmath>

namespace SessionReaderCheck {

namespace {

    // Small, so that a few samples already take several slices.
    constexpr qsizetype RestoreSlice = 3;

    // Puts the sample's figures beside the broken rule, so that a failure can be understood
    // without the input. The mode is printed as an integer because it may lie outside the
    // enumeration.
    QString describe(int row, const Sample* sample, const char* what)
    {
        return QStringLiteral("row %1 (rate %2, start %3, duration %4, beats %5, mode %6): %7")
            .arg(row)
            .arg(sample->sampleRate())
            .arg(sample->start())
            .arg(sample->duration())
            .arg(sample->beatCount())
            .arg(int(sample->durationMode()))
            .arg(QLatin1String(what));
    }

    // Stops at the first broken rule, so the order of the tests decides which message a sample
    // with several faults gets. freshlyRead adds the upper bounds and the saved mark, which need
    // not outlast the edits in run(): a start at MaximumFrames may move 1000 frames further.
    QString checkSample(int row, const Sample* sample, bool freshlyRead)
    {
        if (sample->sampleRate() < 1
            || sample->sampleRate() > SessionDataSanitizer::MaximumSampleRate)
            return describe(row, sample, "unusable sample rate");
        if (sample->start() < 0)
            return describe(row, sample, "negative start");
        if (sample->duration() < 1)
            return describe(row, sample, "length without tempo");
        // The isfinite test is needed because NaN compares false with everything, so the test for
        // a negative count would let it pass.
        if (!std::isfinite(sample->beatCount()) || sample->beatCount() < 0)
            return describe(row, sample, "beat count not a count");
        if (sample->durationMode() < Sample::FreeDuration
            || sample->durationMode() > Sample::DurationByBeatPerMinute)
            return describe(row, sample, "unknown duration mode");
        if (!std::isfinite(sample->bpm()) || !std::isfinite(sample->loopsPerMinute()))
            return describe(row, sample, "tempo figures not finite");
        if (freshlyRead) {
            if (sample->start() > SessionDataSanitizer::MaximumFrames
                || sample->duration() > SessionDataSanitizer::MaximumFrames)
                return describe(row, sample, "frame count beyond the safe range");
            if (sample->beatCount() > SessionDataSanitizer::MaximumBeatCount)
                return describe(row, sample, "beat count beyond the safe range");
            if (!sample->saved())
                return describe(row, sample, "read sample not marked saved");
        }
        return QString();
    }

} // namespace

QString checkModel(const SampleListModel& model)
{
    if (model.rowCount() != model.samples().size())
        return QStringLiteral("row count %1 but %2 samples")
            .arg(model.rowCount())
            .arg(model.samples().size());
    const int selected = model.selectedIndex();
    // -1 stands for no selection. With two rows, -1, 0 and 1 pass, while 2 and -2 fail.
    if (selected != -1 && (selected < 0 || selected >= model.rowCount()))
        return QStringLiteral("selection %1 outside %2 rows").arg(selected).arg(model.rowCount());
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString failure = checkSample(row, model.sampleAt(row), true);
        if (!failure.isEmpty())
            return failure;
    }
    return QString();
}

QString run(
    const QByteArray& text, SampleListModel& model, int audioSampleRate, const QString& sessionPath)
{
    const std::optional<QJsonObject> root = SessionFile::parse(text);
    if (!root)
        return QString();
    // A newer format is refused before anything is read.
    if (SessionFile::formatMajorVersion(*root) > SessionFile::FormatMajorVersion)
        return QString();

    const QString audioPath = SessionFile::resolveAudioPath(
        root->value(SessionFile::AudioDataKey).toObject(), sessionPath);
    // An empty path is no failure here: the samples are then restored without any audio file
    // behind them.
    if (!audioPath.isEmpty() && (!QFileInfo::exists(audioPath) || QFileInfo(audioPath).isDir()))
        return QStringLiteral("audio found at %1, which is no file").arg(audioPath);

    // A session load always decodes its audio first, which empties the list for it.
    AudioMetadata metadata;
    metadata.filename = audioPath;
    metadata.sampleRate = audioSampleRate;
    model.resetForAudio(metadata);
    if (!root->contains(SessionFile::SampleDataKey))
        return checkModel(model);
    // As the session manager restores them: the list emptied, the samples added in slices,
    // then the selection.
    const QJsonObject sampleData = SessionDataSanitizer::sampleData(
        root->value(SessionFile::SampleDataKey).toObject(), audioSampleRate);
    const QJsonArray samples = sampleData.value(SampleFileKeys::Samples).toArray();
    model.fromJson(QJsonObject());
    // Seven samples give slices starting at 0, 3 and 6. The last one still asks for three although
    // one is left.
    for (qsizetype first = 0; first < samples.size(); first += RestoreSlice)
        model.appendFromJson(samples, first, RestoreSlice);
    model.selectFromJson(sampleData);
    // The comparison is with the sanitized array, so entries the sanitizer might drop or add would
    // not show here.
    if (model.rowCount() != samples.size())
        return QStringLiteral("%1 samples read of %2").arg(model.rowCount()).arg(samples.size());
    QString failure = checkModel(model);
    if (!failure.isEmpty())
        return failure;

    // Every restored region goes through the edits a user makes; the arithmetic must stay
    // defined and the figures finite whatever the file held.
    for (int row = 0; row < model.rowCount(); ++row) {
        Sample* sample = model.sampleAt(row);
        sample->incrementBeatCount();
        sample->decrementBeatCount();
        sample->setBpm(sample->bpm() * 1.5);
        sample->setLoopsPerMinute(sample->loopsPerMinute() + 1.0);
        // Integer division turns a duration of 1 into 0, so setDuration() is also asked for less
        // than one frame; checkSample() then insists on at least 1.
        sample->setDuration(sample->duration() / 2);
        sample->setStart(sample->start() + 1000, false);
        sample->setEnd(sample->end() + 1000);
        sample->setDurationMode(Sample::DurationByBeatCount);
        sample->setBeatCount(sample->beatCount() + 0.25);
        (void)sample->formatBeatCount(sample->beatCount());
        (void)sample->roundedBpm(3);
        failure = checkSample(row, sample, false);
        if (!failure.isEmpty())
            return QStringLiteral("after edits: ") + failure;
    }
    return QString();
}

} // namespace SessionReaderCheck
