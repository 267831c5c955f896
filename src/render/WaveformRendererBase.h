/*
 * Joins the async renderer interface to the shared drawing helpers.
 */
#pragma once

#include "render/IAsyncAudioRenderer.h"
#include "render/WaveformRendererInternal.h"

template <typename Context>
class WaveformRendererBase : public IAsyncAudioRenderer<Context>, public WaveformRendererInternal
{
};
