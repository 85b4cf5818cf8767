// options.cpp - the option menus.
#include "game/options.h"

// STAND-IN: the option menus replace this.
void optionMenu(int) {}
