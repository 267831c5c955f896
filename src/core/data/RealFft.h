#pragma once

#include <fftw3.h>

#include <memory>

// A real-to-complex transform of one size and its inverse, planned once and run as often as
// needed on the arrays it owns. Planning and destroying plans take one process-wide lock:
// FFTW's planner is not thread-safe, running a plan is.
class RealFft
{
public:
    explicit RealFft(int size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    // False when FFTW could not allocate or plan; nothing else may then be used.
    bool isValid() const { return m_forward && m_inverse; }
    int size() const { return m_size; }
    int bins() const { return m_size / 2 + 1; }

    // size values: the input of forward() and the output of inverse() (scaled by size).
    float* signal() { return m_signal.get(); }
    // bins() values: the output of forward() and the input of inverse().
    fftwf_complex* spectrum() { return m_spectrum.get(); }

    void forward() { fftwf_execute(m_forward); }
    void inverse() { fftwf_execute(m_inverse); }

private:
    struct FftwFree
    {
        void operator()(void* p) const { fftwf_free(p); }
    };

public:
    // Arrays of a size and alignment the plans accept, for one more thread to transform in.
    struct Buffers
    {
        std::unique_ptr<float, FftwFree> signal;
        std::unique_ptr<fftwf_complex, FftwFree> spectrum;
    };
    Buffers makeBuffers() const;
    // The forward transform of buffers.signal into buffers.spectrum; callable from any thread.
    void forward(Buffers& buffers) const
    {
        fftwf_execute_dft_r2c(m_forward, buffers.signal.get(), buffers.spectrum.get());
    }

private:
    int m_size;
    std::unique_ptr<float, FftwFree> m_signal;
    std::unique_ptr<fftwf_complex, FftwFree> m_spectrum;
    fftwf_plan m_forward = nullptr;
    fftwf_plan m_inverse = nullptr;
};
