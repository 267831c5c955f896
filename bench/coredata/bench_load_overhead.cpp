// Loads a generated 10-minute stereo 44.1 kHz file, as 16-bit WAV, FLAC and MP3, through the
// loader, and reads the same file with the bare decoder the loader uses for it (libsndfile)
// into one planar float buffer, alternately, best of nine rounds each (on a shared machine a
// round can take twice as long as the next). Prints the ratio of the best times: what loading
// costs on top of having the audio in memory. The loader may read a long WAV, FLAC or MP3
// file in several threads at once; the bare decoder reads it in one.
#include "BenchSupport.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int Rounds = 9;

double bestRatio(const QString& path, const char* name)
{
    double loader = std::numeric_limits<double>::max();
    double bare = std::numeric_limits<double>::max();
    for (int round = 0; round < Rounds; ++round) {
        const double b = BenchSupport::timeBareSndfile(path);
        const double l = BenchSupport::timeLoader(path);
        if (b <= 0.0 || l <= 0.0)
            return -1.0;
        bare = std::min(bare, b);
        loader = std::min(loader, l);
    }
    std::printf(
        "load.seconds.%s: %.2f (bare decoder %.2f s, best of %d)\n", name, loader, bare, Rounds);
    return loader / bare;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto dir = BenchSupport::workingDir();
    if (!dir)
        return 1;
    const QString wav = BenchSupport::writeLongFile(
        dir->filePath(QStringLiteral("ten.wav")), 10.0, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const QString flac = BenchSupport::writeLongFile(
        dir->filePath(QStringLiteral("ten.flac")), 10.0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const QString mp3 = BenchSupport::writeLongFile(
        dir->filePath(QStringLiteral("ten.mp3")), 10.0, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    if (wav.isEmpty() || flac.isEmpty() || mp3.isEmpty())
        return 1;

    const double wavRatio = bestRatio(wav, "wav");
    const double flacRatio = bestRatio(flac, "flac");
    const double mp3Ratio = bestRatio(mp3, "mp3");
    if (wavRatio < 0.0 || flacRatio < 0.0 || mp3Ratio < 0.0)
        return 1;
    std::printf("load.overhead.wav: %.2f (target <= 1.10)\n", wavRatio);
    std::printf("load.overhead.flac: %.2f (target <= 1.10)\n", flacRatio);
    std::printf("load.overhead.mp3: %.2f (target <= 0.40)\n", mp3Ratio);
    return 0;
}
