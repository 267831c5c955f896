#include "core/data/AudioAnalyzer.h"

#include "core/data/AudioModel.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int WindowLeadSeconds = 10;
constexpr int WindowLengthSeconds = 20;
constexpr int EnvelopeHop = 32;
constexpr double MinBpm = 40.0;
constexpr double MaxBpm = 200.0;

struct FftwFree
{
    void operator()(void* p) const { fftw_free(p); }
};

struct FftwPlanDestroy
{
    void operator()(fftw_plan_s* plan) const { fftw_destroy_plan(plan); }
};

using FftwPlan = std::unique_ptr<fftw_plan_s, FftwPlanDestroy>;

// Half away from zero, for the non-negative values used here.
int roundHalfUp(double x) { return int(x + 0.5); }

// The largest absolute value of frames [from, from + EnvelopeHop) of block, 0 past its end.
double hopPeak(const QList<float>& block, qint64 from)
{
    const qint64 to = std::min<qint64>(from + EnvelopeHop, block.size());
    float peak = 0.0f;
    for (qint64 f = from; f < to; ++f)
        peak = std::max(peak, std::fabs(block[f]));
    return peak;
}

} // namespace

AudioAnalyzer::AudioAnalyzer(AudioModel* model, QObject* parent) : QObject(parent), m_model(model)
{ }

double AudioAnalyzer::estimateBpm(qint64 startFrame)
{
    if (!m_model || !m_model->isAudioLoaded())
        return 0.0;
    const int sr = m_model->sampleRate();
    const QSharedPointer<const QList<float>> left = m_model->leftWaveform();
    const QSharedPointer<const QList<float>> right = m_model->rightWaveform();
    const qint64 n = left->size();

    const qint64 w0 = std::max<qint64>(startFrame - qint64(WindowLeadSeconds) * sr, 0);
    const qint64 w1 = std::min<qint64>(w0 + qint64(WindowLengthSeconds) * sr, n);
    const int w = int(w1 - w0);
    if (w <= 0)
        return 0.0;
    const int envelopeLength = w / EnvelopeHop;
    if (envelopeLength == 0)
        return 0.0;

    // FFTW's own allocation keeps the arrays aligned for its vector code.
    std::unique_ptr<double, FftwFree> a(fftw_alloc_real(size_t(envelopeLength)));
    std::unique_ptr<fftw_complex, FftwFree> spectrum(
        fftw_alloc_complex(size_t(envelopeLength / 2 + 1)));
    if (!a || !spectrum)
        return 0.0;
    // Plans are made before the input is written: planning may overwrite the arrays.
    const FftwPlan forward(
        fftw_plan_dft_r2c_1d(envelopeLength, a.get(), spectrum.get(), FFTW_ESTIMATE));
    const FftwPlan inverse(
        fftw_plan_dft_c2r_1d(envelopeLength, spectrum.get(), a.get(), FFTW_ESTIMATE));
    if (!forward || !inverse)
        return 0.0;

    for (int k = 0; k < envelopeLength; ++k) {
        const qint64 from = w0 + qint64(k) * EnvelopeHop;
        a.get()[k] = std::max(hopPeak(*left, from), hopPeak(*right, from));
    }

    // Autocorrelation: inverse transform of the power spectrum, circular and scaled by N.
    fftw_execute(forward.get());
    for (int i = 0; i < envelopeLength / 2 + 1; ++i) {
        double* c = spectrum.get()[i];
        c[0] = c[0] * c[0] + c[1] * c[1];
        c[1] = 0.0;
    }
    fftw_execute(inverse.get());
    const double* ac = a.get();

    // Envelope values per minute.
    const double perMinute = double(sr) / EnvelopeHop * 60.0;
    const int minLag = roundHalfUp(perMinute / MaxBpm);
    const int maxLag = roundHalfUp(perMinute / MinBpm);
    if (envelopeLength <= minLag || maxLag < minLag)
        return 0.0;

    // The transforms leave rounding noise around 1e-16 of the zero-lag energy where the
    // autocorrelation is exactly 0; letting that noise pick the peak would turn a window
    // without any period in range into a random tempo.
    const double noiseFloor = ac[0] * 1e-9;
    int best = -1;
    double bestValue = -1.0;
    for (int i = minLag; i < envelopeLength && i <= maxLag; ++i) {
        const double value = ac[i] > noiseFloor ? ac[i] : 0.0;
        if (value > bestValue) {
            bestValue = value;
            best = i;
        }
    }
    if (best <= minLag || best >= maxLag || best + 1 >= envelopeLength)
        return 0.0;

    const double before = ac[best - 1];
    const double at = ac[best];
    const double after = ac[best + 1];
    const double lag = best + (before - after) / (2.0 * (before - 2.0 * at + after));
    const double bpm = perMinute / lag;
    return std::round(bpm * 100.0) / 100.0;
}
