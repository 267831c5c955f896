/*
 * Allocates the arrays and plans both directions on them, with planner calls serialised by one
 * shared mutex.
 */
#include "core/data/RealFft.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex& plannerLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

RealFft::RealFft(int size) : m_size(size)
{
    if (size <= 0)
        return;
    m_signal.reset(fftwf_alloc_real(size_t(size)));
    m_spectrum.reset(fftwf_alloc_complex(size_t(bins())));
    // Both plans stay null here, which isValid() reports.
    if (!m_signal || !m_spectrum)
        return;
    const QMutexLocker locker(&plannerLock());
    m_forward = fftwf_plan_dft_r2c_1d(size, m_signal.get(), m_spectrum.get(), FFTW_ESTIMATE);
    m_inverse = fftwf_plan_dft_c2r_1d(size, m_spectrum.get(), m_signal.get(), FFTW_ESTIMATE);
}

RealFft::Buffers RealFft::makeBuffers() const
{
    Buffers buffers;
    // FFTW's own allocator gives the alignment that running a plan on other arrays requires.
    buffers.signal.reset(fftwf_alloc_real(size_t(m_size)));
    buffers.spectrum.reset(fftwf_alloc_complex(size_t(bins())));
    return buffers;
}

RealFft::~RealFft()
{
    const QMutexLocker locker(&plannerLock());
    // Plans go first; the arrays are freed after this body, as members.
    if (m_forward)
        fftwf_destroy_plan(m_forward);
    if (m_inverse)
        fftwf_destroy_plan(m_inverse);
}
