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

// resample() of every input, each on a worker thread of its own, at most as many at once as
// the machine has cores; returns when all are done, with the results in the inputs' order.
// The best converter is slow enough that this is where an export spends its time.
QList<Result> resampleEach(const QList<QList<float>>& inputs, int fromRate, int toRate);

} // namespace ChannelResampler
