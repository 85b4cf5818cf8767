// seteditormenu.h - the set editor's main menu (load, save, import, view, export, thumbnails,
// the default ground type, the weather, the ground-type lists and the editors of lights,
// cameras, fog, director boxes and rooms) and the set viewer with its coverage probe. Both run
// modally until Escape on the set the caller owns (the program's one set, gSet). Main thread
// only.
#pragma once

#include <cstdint>

class CMorvexSet;

// One line of the menu: its row (small font, x 0), its text (a format with at most one %s, the
// ground type's or the weather's name) and the upper-case key that chooses it.
struct SSetMenuLine {
    int y;
    const char* text;
    int key;
};
constexpr int SET_MENU_LINES = 14;
extern const SSetMenuLine SET_MENU[SET_MENU_LINES];

// The menu until Escape. On entry the set's actorCount is 0 (no actors drawn while editing),
// the hero light's effects are off and the world geometry's draw mode is 1.
void setEditorMenu(CMorvexSet* set);

// The set viewer: a free-fly view of the set with the world geometry's draw counters, the
// viewer's place and the frame rate; R steps the draw mode, C switches the coverage probe.
// Escape leaves; the draw mode is 0 afterwards.
void viewSet(CMorvexSet* set);
// How many times the viewer has rebuilt the probe's coverage since the program started (read by
// the tests).
extern int32_t gViewerCoverageBuilds;

// The ground-type list file that "Edit ground types" starts on: groundTypeDirectory itself
// without a set, else that folder joined with the geometry's name and ".txt" (out holds
// MAX_PATH_SIZE bytes).
void groundTypeStartPath(const CMorvexSet& set, char* out);

// True when the set's geometry name gives the base name its files are named by (.thm, .zth,
// .lc); else an error box "<refusal>: the set has no geometry yet." and false.
bool hasGeometryName(const CMorvexSet& set, const char* refusal);

// The weather type after H: the next of 0, 1, 2, after 2 back to 0.
int32_t nextWeatherType(int32_t type);
