// menus.h - the menu drawing shared by the title screen and the option screens: the entries in
// the menu font over the menu scene, the selected one flickering while the scene's overlay
// runs, and the arrow and Enter keys. Main thread only.
#pragma once

#include <cstdint>

constexpr int MENU_TEXT_SIZE = 256; // bytes of each entry text buffer

// Set by drawMenu when the returned entry was chosen with Left (1) or with Right or Enter (0).
extern int32_t gMenuLeftPressed;
// Set by drawMenu when Up or Down moved the selection in its pass, else 0.
extern int32_t gMenuMoved;

// One pass of a menu (the caller loops and presents the frame): the title (null: none) at
// (160, top) in colour 7, the entries at x 160 below it (one advance of X apart with a title,
// two without), the selected one in colour 255 (colour 7 after five random grey copies while
// the menu scene's overlay runs), the trademark sign and the build notice. Up and Down move
// `selection` (wrapping); Enter returns it; Left and Right return it only when its text holds
// a colon. Returns the chosen entry, or -1 when nothing was chosen in this pass. count >= 1;
// selection is kept within 0..count - 1.
int drawMenu(const char* const* entries, int count, int& selection, int top, const char* title);
