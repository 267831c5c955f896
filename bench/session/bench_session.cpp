// Opening a session of 100,000 regions in a window's objects (without its views), as the
// session manager does it:
// the longest stall of the GUI thread's event loop, measured by a 1 ms timer, side by side
// with the same loop while a short audio file alone is opened.

#include "core/data/AudioLoader.h"
#include "core/data/AudioModel.h"
#include "export/SamplesExporter.h"
#include "samples/SampleHistory.h"
#include "samples/SampleListModel.h"
#include "session/SessionManager.h"

#include "StallMeter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>

#include <sndfile.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int RegionCount = 100000;
constexpr int AudioRate = 44100;
// Declared as qint64 so it compares directly with the frame count sf_writef_float returns; 10 s at
// 44,100 gives 441,000 frames.
constexpr qint64 AudioFrames = 10 * AudioRate;

bool writeAudio(const QString& path)
{
    SF_INFO info {};
    info.samplerate = AudioRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Two interleaved channels need 882,000 floats, while sf_writef_float counts whole frames and
    // so is given 441,000.
    std::vector<float> frames(2 * AudioFrames, 0.25f);
    const bool written = sf_writef_float(file, frames.data(), AudioFrames) == AudioFrames;
    // The close comes first in the condition so that the handle is released even after a short
    // write; a failing close also counts as a failed write.
    return sf_close(file) == 0 && written;
}

// Builds the JSON by plain concatenation. audioName goes in unescaped, so it must not contain
// quotes or backslashes.
QByteArray sessionText(const QString& audioName, int regions)
{
    QByteArray text = R"({"formatVersion":"1.0","audioData":{"relativePath":")" + audioName.toUtf8()
        + R"("},"sampleData":{"selectedSampleIndex":0,"samples":[)";
    for (int i = 0; i < regions; ++i) {
        // The comma precedes every entry but the first, so zero regions leave an empty array and
        // the text still parses.
        if (i > 0)
            text += ',';
        // Starts advance by 4 while each duration is 22,050, so neighbouring regions overlap. With
        // 100,000 regions the last start is 399,996 and its end 422,046, still below the 441,000
        // of AudioFrames.
        text += R"({"name":"Sample )" + QByteArray::number(i + 1)
            + R"(","sampleRate":44100,"startTime":)" + QByteArray::number(i * 4)
            + R"(,"durationTime":22050,"beatCount":1,"durationMode":1,"spmOnlyInteger":false,)"
              R"("bpmOnlyInteger":false,"toExport":true,"exported":false,"startLocked":false,)"
              R"("endLocked":false,"durationLocked":false})";
    }
    return text + "]}}";
}

struct Window
{
    Window()
    {
        QObject::connect(&loader, &AudioLoader::metadataReady, &audio, &AudioModel::setMetadata);
        QObject::connect(&loader, &AudioLoader::waveformReady, &audio, &AudioModel::setWaveForm);
        QObject::connect(&loader, &AudioLoader::summaryReady, &audio, &AudioModel::setSummary);
        QObject::connect(
            &loader, &AudioLoader::loadingFinished, &audio, &AudioModel::loadingFinished);
        // As the project context connects them: new audio empties the regions.
        QObject::connect(
            &audio, &AudioModel::audioReplaced, &samples, &SampleListModel::resetForAudio);
        QObject::connect(
            &audio, &AudioModel::frameCountKnown, &samples, &SampleListModel::setAudioFrameCount);
        session.setUndoStack(&undoStack);
    }
    // The declaration order matters: history, exporter and session receive pointers to the members
    // above them, so those must be constructed first and destroyed last.
    SampleListModel samples;
    AudioModel audio;
    AudioLoader loader;
    QUndoStack undoStack;
    // The other objects of a window that follow every row of the list.
    SampleHistory history { &samples, &undoStack, nullptr };
    SamplesExporter exporter { &samples, &audio, nullptr };
    SessionManager session { &audio, &samples, &loader };
};

struct Run
{
    // Negative means no stall was measured; main rejects a baseline that still has such a value.
    double stallMs = -1.0;
    double totalMs = 0.0;
    int rows = 0;
};

// Opens the session file at path in a fresh window and runs the event loop until it is open.
Run openSession(const QString& path)
{
    // A new window for each call keeps the regions and undo stack of one run out of the next. The
    // loop is declared after it and so destroyed first, which drops the connections that use it as
    // context before the window is torn down.
    Window window;
    QEventLoop loop;
    QObject::connect(&window.session, &SessionManager::sessionLoaded, &loop, &QEventLoop::quit);
    QObject::connect(&window.session, &SessionManager::error, &loop, [&](const QString& message) {
        std::fprintf(stderr, "the session did not open: %s\n", qPrintable(message));
        loop.quit();
    });
    // Gives up after 120 s. With the loop as context, a timer still pending when the function
    // returns cannot fire into the next run.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    StallMeter stall;
    QElapsedTimer timer;
    timer.start();
    stall.start();
    window.session.loadSession(QUrl::fromLocalFile(path));
    // The time inside loadSession passes before loop.exec, so this tick is made by hand to count
    // that stretch instead of leaving it to a timer event.
    stall.tick();
    loop.exec();
    Run run;
    run.totalMs = double(timer.nsecsElapsed()) / 1e6;
    run.stallMs = stall.longest();
    run.rows = window.samples.rowCount();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // The directory and its files are removed when main returns, so both sessions can read the
    // same track.wav from it.
    QTemporaryDir work(qEnvironmentVariable("ONDRELLE_BENCH_TMP", QDir::tempPath())
        + QStringLiteral("/bench_session-XXXXXX"));
    const QString audio = work.filePath(QStringLiteral("track.wav"));
    if (!work.isValid() || !writeAudio(audio)) {
        std::fprintf(stderr, "cannot write the audio file\n");
        return 1;
    }
    const QString large = work.filePath(QStringLiteral("large.odr"));
    const QString empty = work.filePath(QStringLiteral("empty.odr"));
    for (const auto& [path, regions] :
        { std::pair { large, RegionCount }, std::pair { empty, 0 } }) {
        // The file object ends with each pass, which closes and flushes the session before
        // openSession reads it.
        QFile file(path);
        const QByteArray text = sessionText(QStringLiteral("track.wav"), regions);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            std::fprintf(stderr, "cannot write the session file\n");
            return 1;
        }
    }

    // The empty session runs first, so one-time setup costs fall on the baseline and not on the
    // large run.
    const Run baseline = openSession(empty);
    const Run opened = openSession(large);
    // Success, error and timeout all end the loop the same way, so the row count is what shows
    // that the large session really opened.
    if (opened.rows != RegionCount || baseline.stallMs < 0.0) {
        std::fprintf(
            stderr, "the large session opened with %d of %d regions\n", opened.rows, RegionCount);
        return 1;
    }
    // The target is only printed; exceeding it does not change the exit code.
    std::printf("session.open100k.max_stall_ms: %.1f (target < 100; the same audio without "
                "regions: %.1f)\n",
        opened.stallMs, baseline.stallMs);
    std::printf("session.open100k.ms: %.0f (the same audio without regions: %.0f ms)\n",
        opened.totalMs, baseline.totalMs);
    return 0;
}
