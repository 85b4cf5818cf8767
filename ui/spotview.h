// spotview.h - CSpotView, the orbiting camera of the model editors: it looks at a target point
// from a distance, under a pitch and a heading, with a sideways and vertical pan, steered by keys
// once per frame at speeds in proportion to the game's frame time.
//
// Each editor keeps a view of its own (one global view, gSpotView, also exists), calls
// processKeys with the groups of keys it honours and setCamera before it draws. The target and
// the home values are plain fields that the editors set directly. Main thread only.
#pragma once

// Groups of processKeys and resetToHome.
constexpr int SPOT_PITCH = 1;
constexpr int SPOT_HEADING = 2;
constexpr int SPOT_DISTANCE = 4;
constexpr int SPOT_PAN = 8;
constexpr int SPOT_ZOOM = 16;
constexpr int SPOT_ALL = 31;

class CSpotView {
public:
    // The home values below, target 0, then resetToHome(SPOT_ALL).
    CSpotView();

    // Copies the home values of the given groups into the current ones.
    void resetToHome(int groups);
    // The current distance, zoom, pitch, heading and pan become the home values.
    void storeHome();
    // Reads the keys of the given groups (scan codes under the key-code mask 127): Insert and
    // slash turn the heading up, Delete and keypad * down; keypad - and + the pitch; Left, Right,
    // Q and A pan; Up and Down the distance; = and - (pressed) divide and multiply the zoom by
    // 1.1; keypad 5 returns the groups home. Alt slows every step to 0.05, Shift speeds it up
    // by 4 (the zoom factor becomes 4.4 / 0.055). Angles turn by pi per second of frame time.
    void processKeys(int groups);
    // Heading wrapped once into -pi .. pi; pitch kept in -pi/2 .. pi/2, distance in 0.1 ..
    // 10000, zoom in 0.01 .. 100.
    void clampValues();
    // The renderer's zoom 28, camera position target + R (pan x, pan y, -distance) with R the
    // rotation of (pitch, heading, 0), and camera angles (pitch, heading, 0).
    void setCamera() const;

    float homeDistance = 12.0f;
    float homeZoom = 1.0f;
    float homePitch = 0.0f;
    float homeHeading = 0.0f;
    float homePanX = 0.0f, homePanY = 0.0f;
    float targetX = 0.0f, targetY = 0.0f, targetZ = 0.0f; // world units
    float pitch = 0.0f;                                   // radians
    float heading = 0.0f;                                 // radians
    float distance = 12.0f;                               // from the target
    float panX = 0.0f, panY = 0.0f;
    float zoom = 1.0f; // kept for the editors; setCamera does not use it
};

// The one global view.
extern CSpotView gSpotView;
