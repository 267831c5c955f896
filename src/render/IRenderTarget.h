#pragma once

// Whoever shows a renderer's images. Implementers must also be QObjects: the renderer finds the
// QObject by a cross-cast and delivers the notice as a queued call on that object's thread.
class IRenderTarget
{
public:
    virtual ~IRenderTarget() = default;

    // A new image has been stored; runs on the target's thread, never inside the drawing job.
    virtual void onRenderFinished() = 0;
};
