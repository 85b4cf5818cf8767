// options.h - the option menus: graphics, sound, controls and the credits.
#pragma once

// The option menu; inGame set while a game loop runs.
// STAND-IN: the option menus replace this; until then it returns at once.
void optionMenu(int inGame);
