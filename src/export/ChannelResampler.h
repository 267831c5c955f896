#pragma once

#include <QList>
#include <QString>

// One-shot sample rate conversion of a single channel with the best sinc converter of
// libsamplerate. Export quality matters more than speed here, so no cheaper converter is
// chosen for long regions.
namespace ChannelResampler {

struct Result
{
    QList<float> frames;
    // Empty on success; otherwise "src_simple failed: " and the library's message.
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// An empty input gives an empty output and equal rates a copy, without calling the library.
Result resample(const QList<float>& input, int fromRate, int toRate);

} // namespace ChannelResampler
