// boxeditor.h - the virtual director box editor and its room-editor sister: oriented boxes
// placed in a live view of the set, selected with Tab or the mouse, orbited, moved with the
// slew keys and sized with Ctrl; plus the drawing helpers they share. Both run modally until
// Escape on the set the caller owns. Main thread only.
#pragma once

#include <cstdint>

class CMorvexSet;
class CVector;

// The director box editor until Escape (keys Tab, Shift+Tab, I, R, D, N, F1; the mouse picks).
void vdBoxEditor(CMorvexSet* set);
// The room editor until Escape (keys S, Tab, Shift+Tab, I, D, N, Enter, F1).
void roomEditor(CMorvexSet* set);

// The six faces of the box between the corners (world units, current model frame) as
// translucent quads: opacity 0..1, colour 0..255 per channel; Z tested, not written.
void drawTranslucentBox(const CVector& minimum, const CVector& maximum, float opacity, int red,
                        int green, int blue);
// The wire camera symbol (a far square at z 2, a near one at z 0) in the current model frame:
// with rendererLines the renderer's clipped 3D lines in the line colour `colour`, else the clipped
// 3D segments in colour index `colour`.
void drawCameraSymbol(int colour, int rendererLines);
// The help screens: the keys and their meanings until a key is pressed.
void showBoxEditorHelp();
void showRoomEditorHelp();
// One help line: the key at x = column x screen width / 2, y = line x 11, the meaning screen
// width / 10 further right.
void drawHelpKeyLine(int column, int line, const char* key, const char* meaning);
// A pick list of the five room size classes with the title, preselecting *size; 1 and *size set
// when one was chosen, else 0.
int pickRoomSize(const char* title, int32_t* size);
