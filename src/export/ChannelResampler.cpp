#include "export/ChannelResampler.h"

#include <samplerate.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace ChannelResampler {

Result resample(const QList<float>& input, int fromRate, int toRate)
{
    Result result;
    if (input.isEmpty())
        return result;
    if (fromRate == toRate) {
        result.frames = input;
        return result;
    }

    // The ratio is held in single precision, as the output size below is, so the buffer
    // size and the converter agree on the same ratio.
    const float ratio = static_cast<float>(static_cast<double>(toRate) / fromRate);
    const qsizetype n = input.size();

    // A ratio the converter refuses (a zero, negative or extreme rate) would make the size
    // below meaningless or overflow; a one-frame buffer lets the library itself report it.
    qsizetype capacity = 1;
    if (src_is_valid_ratio(static_cast<double>(ratio)))
        capacity = static_cast<qsizetype>(std::trunc(static_cast<float>(n) * ratio)) + 1;

    QList<float> output(capacity, 0.0f);

    SRC_DATA data {};
    data.data_in = input.constData();
    data.data_out = output.data();
    data.input_frames = static_cast<long>(n);
    data.output_frames = static_cast<long>(capacity);
    data.end_of_input = 1;
    data.src_ratio = static_cast<double>(ratio);

    const int code = src_simple(&data, SRC_SINC_BEST_QUALITY, 1);
    if (code != 0) {
        result.error
            = QStringLiteral("src_simple failed: ") + QString::fromUtf8(src_strerror(code));
        return result;
    }

    output.resize(static_cast<qsizetype>(data.output_frames_gen), 0.0f);
    result.frames = std::move(output);
    return result;
}

QList<Result> resampleEach(const QList<QList<float>>& inputs, int fromRate, int toRate)
{
    QList<Result> results(inputs.size());
    // Workers take the next input by index; each writes only its own result slot, through a
    // pointer taken before they start so that no worker touches the list itself.
    Result* const outputs = results.data();
    std::atomic<qsizetype> next { 0 };
    const auto work = [&] {
        for (qsizetype i = next++; i < inputs.size(); i = next++)
            outputs[i] = resample(inputs.at(i), fromRate, toRate);
    };

    const qsizetype workerCount
        = std::min<qsizetype>(inputs.size(), std::max(1, QThread::idealThreadCount()));
    std::vector<std::thread> workers;
    for (qsizetype i = 1; i < workerCount; ++i)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    return results;
}

} // namespace ChannelResampler
