#pragma once

#include <QImage>

// A drawing routine driven by a ThrottledRenderer. Implementations hold no state, so that one
// instance can draw any number of requests on the renderer's worker thread.
template <typename Context> class IAsyncAudioRenderer
{
public:
    virtual ~IAsyncAudioRenderer() = default;

    virtual QImage render(const Context& context) = 0;
    virtual bool canRender(const Context& context) = 0;
};
