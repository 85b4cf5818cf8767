// standin.h - how a forward stand-in tells its caller that the work it stands for was not done:
// the stand-in notes its operation's name here, and a caller that depends on that work (the file
// manager's list builders) reads the note, tells the user once and gives up instead of going on
// with a partial result. Main thread only.
#pragma once

// Notes that the stand-in of `operation` ran (the first note since the last clear is kept).
void noteStandIn(const char* operation);
// The operation of the first note since the last clear; "" when none ran.
const char* firstStandIn();
// Forgets the notes.
void clearStandIns();
