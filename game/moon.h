// moon.h - the menu moon scene: the animated background of the title screen and the option
// screens. A drifting moon, thirty bats flying along three recorded courses once the moon has
// come to rest, two layers of scrolling clouds added over the whole frame, and an overlay
// animation of thirty pictures. One global object, gMoon; the screens load it, advance it by
// the frame time and draw it once per pass. Files: the models "moon.kfm" and "menubat.kfm"
// (models), the cloud picture "menucld2" (256 x 256 with its colour table) and the overlay
// pictures "zyr00000" .. "zyr00029" (640 x 278) in art, the courses "menu1.pth" .. "menu3.pth"
// in data; a missing one is its loader's fatal report. Main thread only.
#pragma once

#include <cstdint>

class CCourse;
class CKeyFramedModel;

constexpr int MENU_BAT_COUNT = 30;
constexpr int MENU_COURSE_COUNT = 3;
constexpr int MENU_OVERLAY_PICTURES = 30;
constexpr int MENU_CLOUD_SIDE = 256;
constexpr float MENU_ZOOM_START = 0.25f, MENU_ZOOM_REST = 0.58f;
constexpr float MENU_ZOOM_SPEED = 0.0125f;     // per second
constexpr float MENU_OVERLAY_RATE = 12.0f;     // overlay pictures per second
constexpr float MENU_OVERLAY_CYCLE = 60.0f;    // the overlay clock wraps here
constexpr float MENU_BAT_COURSE_RATE = 20.0f;  // course frames per second
constexpr float MENU_BAT_FLAP_RATE = 30.0f;    // model frames per second

// One bat of the scene.
struct SBat {
    int32_t course = 0;   // 0..2
    float position = 0;   // along the course, in frames; negative: not started yet
    float frame = 0;      // animation frame of the bat model
    float offset[3] = {}; // x, y, z, each -5..5
};

class CMoon {
public:
    // Loads the models, pictures and courses on first use (while headOfHorrorCheat is 666
    // "moonhead.kfm" takes the moon's place and the cheat goes back to 0), then restarts the
    // scene: zoom 0.25, every bat on a random course with a random negative start, animation
    // frame and offsets; the bats do not fly. The clocks are not restarted.
    void load();
    // Frees the pictures, the courses and both models; loaded 0.
    void unload();
    // Advances the zoom (the bats fly once it rests at 0.58), the overlay clock, the cloud
    // offsets (by the frame's clock ticks, gFrameTime) and the flying bats, by dt seconds.
    void process(float dt);
    // Draws the scene into the frame buffer: moon, bats, clouds (only on a 640 x 480 frame of
    // 32-bit pixels; on any other frame the cloud pass is skipped) and the overlay picture.
    void render();
    // Clears the frame and draws the moon alone, lit from the gamepad stick's direction.
    void renderStickLight();
    // 1 while the overlay clock is below 30 (the first 2.5 s of every 5 s), else 0.
    int overlayRunning() const;

    int32_t loaded = 0;
    float zoom = MENU_ZOOM_START;
    CKeyFramedModel* moonModel = nullptr; // owned while loaded
};

extern CMoon gMoon;

// Module state of the scene (read by the tests and the calibration screen).
extern SBat gMenuBats[MENU_BAT_COUNT];
extern int32_t gMenuBatsFlying;
extern float gMenuOverlayClock;          // 0..60
extern int32_t gMenuCloudOffset[2];      // 16.16
// The overlay picture shown for an overlay clock value: int(clock) below 30, else 0.
int menuOverlayPicture(float clock);

// The cloud pass over a 640 x 480 frame of 32-bit pixels (rows[y] points at row y): for every
// row y and every even column x the pixels x and x + 1 each get colours[b / 4] added with
// saturating byte additions, b the byte at ((x/2 + s1) mod 256) x 256 + ((y/2 + s2) mod 256)
// of the 256 x 256 cloud bytes, then the same with x/4 and y/4. s1, s2 in whole units.
void addMenuClouds(uint32_t* const* rows, const uint8_t* cloud, const uint32_t* colours,
                   int32_t s1, int32_t s2);
