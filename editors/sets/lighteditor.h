// lighteditor.h - the set editor's light editor: places, names, clones and deletes the set's
// spot lights (flying the free viewer while the hero light stands in for the light) and edits
// their timing, filters, filter movement and beam shape.
//
// Every operation works on the set given and on the renderer lights of its master spot list
// (rebuilt by each scene initialisation). Lights are indices of the set's light array; an index
// outside it does nothing where the operation says so. Main thread only.
#pragma once

#include <cstdint>

class CMorvexSet;
class C3DSLight;

constexpr int LIGHT_EDITOR_MAX_VISIBLE = 95; // visible lights from which accepting is refused

// The menu loop "Zandrel Light Editor" until Escape.
void lightEditor(CMorvexSet& set);

// Flies the light with the free viewer: 1 when accepted (position, orientation, lens and name
// copied into the light), 0 when cancelled. The light's onTime is the same afterwards.
int positionLight(CMorvexSet& set, C3DSLight& light);

// A new spot light, positioned and named; removed again when either is cancelled. A set that
// holds MAX_SET_LIGHTS lights, or MAX_SPOT_LIGHTS spot lights (the master spot list), gets an
// error box instead, before anything is placed. A name with '"' is refused with a box and asked
// again (isLightName), in the placement's N as well.
void addSpotLight(CMorvexSet& set);
// Re-positions a spot light ("Not a spot light!" for another type).
void positionSpotLight(CMorvexSet& set, int32_t index);
// A copy of the light after the last one, named and positioned; abandoned on a cancel. Refused
// with addSpotLight's boxes when the set is full of lights or (for a spot light) of spot lights.
void cloneLight(CMorvexSet& set, int32_t index);
// Removes the light; the later ones move down.
void deleteLight(CMorvexSet& set, int32_t index);
// The property page of the light (times, filters, filter movement, aspect, intensity).
void editLightProperties(CMorvexSet& set, int32_t index);

// The index in the set's light array of master spot-list entry k: the k-th spot light of the
// array, as the list is built. Fatal "Can't resolve master light number" when there is none.
int32_t findSetLightOfMasterSpot(const CMorvexSet& set, int32_t k);

// --- The pieces of the editor's arithmetic and layout --------------------------------------
// The thumbnails of the master spot lights' shadow maps: their size and first row for count
// lights on a screen of height lines (size 0: none are drawn).
struct SLightThumbLayout {
    int32_t size;
    int32_t top;
};
SLightThumbLayout lightThumbLayout(int32_t count, int32_t screenHeight);
// A filter velocity typed as texels per second / 256 into its stored 16.16 form:
// floor(v x 256 + 0.5).
int32_t lightVelocityFromInput(float value);
// Removes filter entry index of the light; the later names, times and parameters move down.
void removeLightFilter(C3DSLight& light, int32_t index);
