// frontend.h - the front end: the menu loop between start-up and shutdown.
#pragma once

// Runs the front end until the player quits (Escape, or the window is closed); everything
// between start-up and shutdown happens inside it. Ctrl+D or Ctrl+L (key 29 held, 32 or 38
// pressed) opens the debug/editor menu; when it returns, the loading picture is drawn again.
// The picture on the screen stands still between those: it is presented again without being
// copied (pagePresentAgain). The result is not used.
int frontEndLoop();

// The debug/editor menu: makes sure pod.ini exists (the file manager's question) and returns at
// once when the user declines; otherwise shows the menu and runs the editor of each key typed
// (upper-cased) until Escape: 2 the shape editor, 5 the keyframed model editor on a new model,
// 6 the procedural texture menu, 7 the course system on a new course, A the file manager's
// menu, Z the heap report (with the allocator's summary in memdump.txt). The keyboard is
// cleared on leaving.
void editorMainMenu();

// The monitor calibration screen, run on the first start (game/calibration.cpp): the picture
// "brightness" (640 x 480, from art\) under five pages of instructions in the medium font, each
// presented and left by one key typed from its frame on (a key typed earlier is dropped); the
// picture is released and the keyboard cleared at the end. Once the program is quitting the
// remaining pages pass without waiting. A missing picture is fatal (the alpha bitmap's load).
void calibrateMonitor();
