// aimpick.h - the aim target pick that the heroes who aim their own arms share (the companion
// heroine, the gunman): among the set's actors the nearest one in front that offers an aim point,
// is not a dying or dead monster, lies within reach and within the heading window (wider for the
// target already chosen), and that a line from the aimer's box centre reaches. Main thread only.
#pragma once

#include <cstdint>

class CMorvexActor;

constexpr float AIM_PICK_REACH = 30.0f;
constexpr float AIM_PICK_KEEP_REACH = 35.0f; // for the target already chosen
// Headings in the aimer's frame, radians, positive to its x side.
constexpr float AIM_PICK_HEADING_LOW = -0.7814907f, AIM_PICK_HEADING_HIGH = 1.5629814f;
constexpr float AIM_PICK_KEEP_HEADING_LOW = -3.14159265f * 0.25f;
constexpr float AIM_PICK_KEEP_HEADING_HIGH = 3.14159265f * 0.5f;

// The candidate with the lowest distance (from the aimer's origin to its first aim point), or
// null. current is the target already chosen (may be null). The sight line runs from the centre
// of the aimer's box to the candidate's first aim point with the ray type given, the aimer
// ignored, and must end on the candidate; the set's ray query is reset before and after.
CMorvexActor* pickAimTarget(CMorvexActor& aimer, CMorvexActor* current, int32_t rayType);
