#pragma once

#include "core/data/RealFft.h"

#include <QtGlobal>

#include <map>
#include <memory>

// Transforms planned once per size and kept for the owner's life, as planning costs more
// than a transform. Not thread-safe: one owner, one thread at a time.
class RealFftCache
{
public:
    // The transform of this size; nullptr when FFTW could not plan it.
    RealFft* get(int size)
    {
        auto& slot = m_transforms[size];
        if (!slot)
            slot = std::make_unique<RealFft>(size);
        return slot->isValid() ? slot.get() : nullptr;
    }

    // The smallest power of two of at least n, the sizes that transform fastest.
    static int powerOfTwoAtLeast(qint64 n)
    {
        int p = 1;
        while (p < n)
            p *= 2;
        return p;
    }

private:
    std::map<int, std::unique_ptr<RealFft>> m_transforms;
};
