// frontend.h - the front end: the menu loop between start-up and shutdown.
#pragma once

#include "raster/alphabitmap.h"

// The front-end images, loaded by every front end for the menus: the eight flame pictures
// "f0100" .. "f1500" (64 x 64, then shrunk to 32 x 64) and the blur pictures "fblurl" (104 x 70),
// "fblurm" (32 x 70) and "fblurr" (104 x 70); freed when the front end ends.
constexpr int FRONT_END_FLAMES = 8;
extern CAlphaBitmap gFrontEndFlames[FRONT_END_FLAMES];
extern CAlphaBitmap gFrontEndBlur[3];

// The title screen until the player quits (QUIT, Escape, or the window closed): returns 99, or 1
// at once on a screen of fewer than 480 rows. Each pass advances and draws the menu moon scene,
// draws the menu (START, OPTIONS, LOAD, QUIT) and presents the frame. START runs
// CGame::startGame (1 while Ctrl is held, else 0), LOAD CGame::loadGame with no name and the run
// flag; both unload the scene and stop the music around the game. Ctrl+M inverts the mute
// state; Ctrl+D or Ctrl+L switches hardware rendering off (with a notice and a key awaited while
// it is on) and runs the debug/editor menu; Ctrl+F the file manager. The front-end music plays
// from the first pass on.
int frontEndLoop();

// The debug/editor menu: makes sure pod.ini exists (the file manager's question) and returns at
// once when the user declines; otherwise shows the menu and runs the editor of each key typed
// (upper-cased) until Escape: 1 CGame::startGame with 0, 2 the shape editor, 5 the keyframed
// model editor on a new model,
// 6 the procedural texture menu, 7 the course system on a new course, A the file manager's
// menu, M the mission editor (gEditorEntries.missionEditor; nothing while it is null), Z the heap
// report (with the allocator's summary in memdump.txt). The keyboard is
// cleared on leaving.
void editorMainMenu();

// The monitor calibration screen, run on the first start (game/calibration.cpp): the picture
// "brightness" (640 x 480, from art\) under five pages of instructions in the medium font, each
// presented and left by one key typed from its frame on (a key typed earlier is dropped); the
// picture is released and the keyboard cleared at the end. Once the program is quitting the
// remaining pages pass without waiting. A missing picture is fatal (the alpha bitmap's load).
void calibrateMonitor();
