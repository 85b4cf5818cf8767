// backend.h - frame back end: clearing the frame buffer.
#pragma once

// Fills every row of the frame buffer (rows 0 .. gScreenHeight - 1) with zero bytes, or clears
// through the hardware driver while it owns the display.
void clearFrameBuffer();
