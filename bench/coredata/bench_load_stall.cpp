// Loads a generated 60-minute stereo 44.1 kHz WAV while a 1 ms repeating timer ticks on the
// same event loop, and prints the longest gap between two ticks: how long the window would
// freeze at worst during the load. A short load first starts the platform's decoding
// framework, a one-time cost of the process that is printed on its own.
#include "BenchSupport.h"

#include <QTimer>

#include <algorithm>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto dir = BenchSupport::workingDir();
    if (!dir)
        return 1;
    const QString path = BenchSupport::writeLongFile(
        dir->filePath(QStringLiteral("sixty.wav")), 60.0, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    if (path.isEmpty())
        return 1;

    const QString warmUp = BenchSupport::writeLongFile(
        dir->filePath(QStringLiteral("warm.wav")), 0.05, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QElapsedTimer first;
    first.start();
    QAudioDecoder starter;
    const double startupMs = first.nsecsElapsed() / 1e6;
    if (warmUp.isEmpty() || BenchSupport::timeLoader(warmUp) < 0.0)
        return 1;

    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    clock.start();
    ticker.start();
    qint64 frames = 0;
    AudioModel model;
    const double seconds = BenchSupport::timeLoader(path, &frames, &model);
    ticker.stop();
    if (seconds < 0.0)
        return 1;
    std::printf("load.max_stall_ms: %.1f (target < 16)\n", longestGap / 1e6);
    std::printf("load.seconds.sixty_minutes: %.1f (%lld frames)\n", seconds, frames);
    std::printf("load.first_decoder_ms: %.1f (once per process: the decoding framework starts)\n",
        startupMs);
    return 0;
}
