// mixer.cpp - the software mixer.
#include "sound/mixer.h"

#include <cmath>

#include "foundation/gtfo.h"
#include "sound/sample.h"
#include "sound/sfx.h"

// STAND-IN: the software mixer allocates, frees and clears its mix history here; until it
// exists there is none.
void allocMixBuffers(int32_t, int32_t) {}

void freeMixBuffers() {}

void clearMixHistory() {}

void SfxSlot::updatePlaybackPos(double b) {
    if (!sample) GTFO("SfxSlot::updatePlaybackPos - no samplePtr");
    const int32_t allocLength = sample->allocLength;
    if (!(b >= 0.0 && b <= allocLength))
        GTFO("SfxSlot::updatePlaybackPos - invalid buffer position");
    double d = b - bufPos;
    if (d < 0.0) d += allocLength;
    if (!(d >= 0.0 && d <= allocLength + 0.001))
        GTFO("SfxSlot::updatePlaybackPos - stepped too much: %f-%f=%f, sample=%d (%s)", b, bufPos,
             d, allocLength, sample->name);
    double& pos = options.startPos;
    if (pos == bufPos && b >= pos)
        pos = b; // a whole sample in memory keeps both equal
    else
        pos += d;
    if (pos < 0.0) pos = 0.0;
    const int32_t length = sample->length;
    if (length >= 0 && pos >= length) {
        if (sample->getLoopKind() == SAMPLE_PLAYS_ONCE)
            pos = length;
        else
            pos = length > 0 ? pos - std::floor(pos / length) * length : 0.0;
    }
    bufPos = b;
}
