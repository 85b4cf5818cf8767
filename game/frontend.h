// frontend.h - the front end: the menu loop between start-up and shutdown.
#pragma once

// Runs the front end until the player quits (Escape, or the window is closed); everything
// between start-up and shutdown happens inside it. The result is not used.
int frontEndLoop();

// The monitor calibration screen, run on the first start.
void calibrateMonitor();
