/*
 * Limits a render to the visible frames up to frameCount, each at weight 1.
 */
#include "render/FullRenderGate.h"

#include <algorithm>

qint64 FullRenderGate::firstFrame() const { return viewStart; }

qint64 FullRenderGate::lastFrame() const { return std::min(viewEnd, frameCount); }

float FullRenderGate::weight(qint64) const { return 1.0f; }
