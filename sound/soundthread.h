// soundthread.h - the sound thread's side of the sound system: the clock of the hardware
// sounds' update.
#pragma once

// Notes the program clock as the start of the hardware sounds' next elapsed time (output
// start).
void noteHwSfxClock();
