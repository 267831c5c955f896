// Coverage-guided fuzzing of the audio file header reader with libFuzzer (clang builds
// configured with -DONDRELLE_FUZZ=ON). Every input is read as a file, the way the loader
// reads one; a header that breaks the reader's promises aborts the run, so libFuzzer keeps
// the input that caused it.
#include "core/data/AudioFileHeader.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A file in memory: no disk traffic, and a path both QFile and libsndfile open.
    static const int descriptor = memfd_create("fuzz-header", 0);
    static const QString path = QStringLiteral("/proc/self/fd/%1").arg(descriptor);
    if (descriptor < 0 || ftruncate(descriptor, 0) != 0
        || pwrite(descriptor, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();

    const AudioFileHeader header = AudioFileHeader::read(path);
    const bool consistent = (header.isKnown() || header.frames == AudioFileHeader::UnknownFrames)
        && header.frames >= AudioFileHeader::UnknownFrames && header.frameTolerance >= 0
        && header.framesToReserve() >= 0
        && header.framesToReserve() <= qint64(size) * AudioFileHeader::MaxFramesPerByte;
    if (!consistent) {
        std::fprintf(stderr, "inconsistent header: %d Hz, %d channels, %lld frames\n",
            header.sampleRate, header.channelCount, static_cast<long long>(header.frames));
        std::abort();
    }
    return 0;
}
