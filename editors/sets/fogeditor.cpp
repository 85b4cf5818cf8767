// fogeditor.cpp - the fog editor: its menu of fog values and reverb presets over the camera
// thumbnails, the reverb test, and one camera's fog computed and shown.
#include "editors/sets/fogeditor.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "editors/sets/backdropfiles.h"
#include "editors/sets/fogprecompute.h"
#include "editors/sets/savesetdialog.h"
#include "editors/sets/unsavedset.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "game/herolight.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/screen.h"
#include "scene/fogparams.h"
#include "scene/light.h"
#include "sets/set.h"
#include "sets/thumbnails.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/sound3d.h"
#include "sound/soundoutput.h"
#include "ui/edkeys.h"
#include "ui/edtools.h"
#include "ui/fonttable.h"
#include "ui/picklist.h"

namespace {

constexpr int ESCAPE = 27;
constexpr int ENTER = 13;
// Longest answers a prompt takes. A buffer for one needs a byte more, for the closing zero.
constexpr int ANSWER_CHARS = 30, TEMPERATURE_CHARS = 20;
constexpr double TEST_SOUND_Z = 20.0;

const char* const TEST_SOUNDS[] = {
    "45.wav",
    "cre-fire.wav",
    "shotgun.wav",
    "zom-s04.wav",
    "stranger_hit01.wav",
    "xplode1.wav",
    "limb1.wav",
    "footstep-str-0-ct-1.wav",
    "footstep-str-0-wd-1.wav",
    "footstep-str-0-mt-1.wav",
    "footstep-str-0-mb-1.wav",
    "footstep-str-0-gr-1.wav",
    "ric-mt0a.wav",
    "ric-ct0a.wav",
};

// Repairs a bad index as it reads it: anything outside the camera array is written back as 0, so
// the reference is valid. The test is against the array's size, not cameraCount, so a set without
// cameras still gives slot 0 to the menu.
C3DSCamera& selectedCamera(CMorvexSet& set) {
    if (set.currentCamera < 0 || set.currentCamera >= MAX_SET_CAMERAS) set.currentCamera = 0;
    return set.cameras[set.currentCamera];
}

// The one-line prompt on a cleared frame: true with a non-empty answer.
bool askAnswer(const char* prompt, char* answer, int maxLength) {
    // Starts as an empty string, so the test of answer[0] below reads a defined value.
    answer[0] = 0;
    clearFrameBuffer();
    return promptString(answer, maxLength, 0, 0, prompt) == ENTER && answer[0] != 0;
}

void drawFogMenu(CMorvexSet& set) {
    C3DSCamera& camera = selectedCamera(set);
    // The same record the keys 2 to 5 and T write to, so an accepted answer shows on the next
    // frame.
    const SFogParams& fog = applicableFog(set);
    if (camera.useSetDefaults)
        drawStringAt(0, 22, "1.  Use global fog");
    else
        printAt(0, 22, "1.  Fog settings for camera %s", camera.name);
    printAt(0, 44, "2.  Fog color : %d,%d,%d", fog.colorIndex[0], fog.colorIndex[1],
            fog.colorIndex[2]);
    printAt(0, 55, "3.  Fog velocity : %f,%f,%f", double(fog.velocity[0]), double(fog.velocity[1]),
            double(fog.velocity[2]));
    // What the menu calls taper is the record's ceiling field; key 4 edits that field.
    printAt(0, 66, "4.  Fog taper : %f", double(fog.ceiling));
    printAt(0, 77, "5.  Fog density : %f", double(fog.density));
    printAt(0, 88, "T.  Temperature (F) : %3.2f", double(fog.temperature));
    drawStringAt(0, 99, "6.  Reset all cameras to master fog setting");
    drawStringAt(0, 110, "7.  Precompute fog for selected camera");
    drawStringAt(0, 121, "S.  Save set");
    drawStringAt(0, 132, "8.  Preview fog settings");
    drawStringAt(0, 143, "9.  Precompute fog");
    if (camera.useSetDefaults)
        printAt(0, 165, "R.  Default set reverb : %s",
                gSound.getReverbPresetName(set.defaultReverb));
    else
        printAt(0, 165, "R.  Reverb for camera %s : %s", camera.name,
                gSound.getReverbPresetName(camera.reverbPreset));
    drawStringAt(0, 176, "V.  Test reverb");
}

void pickReverb(CMorvexSet& set) {
    C3DSCamera& camera = selectedCamera(set);
    // useSetDefaults picks the reverb just as it picks the fog: a camera following the set edits
    // the set's preset, another one its own.
    if (camera.useSetDefaults) {
        gSound.pickReverbPreset("Edit default set reverb", set.defaultReverb);
        return;
    }
    // The fixed words take 23 characters, which leaves room for a name of SET_NAME_SIZE + 8;
    // snprintf cuts a longer one.
    char title[SET_NAME_SIZE + 32];
    std::snprintf(title, sizeof title, "Edit reverb for camera %s", camera.name);
    gSound.pickReverbPreset(title, camera.reverbPreset);
}

// Plays the test sounds under the selected camera's preset from 20 units in front of a listener
// at the origin until the list is cancelled.
void testReverb(CMorvexSet& set) {
    C3DSCamera& camera = selectedCamera(set);
    const int preset = camera.useSetDefaults ? set.defaultReverb : camera.reverbPreset;
    gSound.setReverbPreset(preset);
    soundStart();
    setListenerPos(0.0, 0.0, 0.0);
    // The identity matrix: an unturned listener, so the offset along z alone lies straight ahead.
    setListenerOrient(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0);
    CPickList list;
    for (const char* name : TEST_SOUNDS) list.add(name);
    // The row last played, handed back to the list so that it reopens there and a sound can be
    // repeated at once.
    int last = 0;
    for (;;) {
        const int chosen = list.run(gSound.getReverbPresetName(preset), last, 0);
        if (chosen < 0) break;
        last = chosen;
        // The position is set between the push and the pop, so it applies to this sound and the
        // earlier options return afterwards.
        pushSfxOptions();
        setNextSfxPos(0.0, 0.0, TEST_SOUND_Z);
        startSfx(TEST_SOUNDS[chosen]);
        popSfxOptions();
    }
    soundStop();
}

// Asks for one number (up to maxLength characters) and stores it in that field of the fog that
// applies; leaves the fog alone when the question is cancelled.
void askFogNumber(CMorvexSet& set, const char* prompt, int maxLength, float SFogParams::*field) {
    // Sized for the longer limit, so the shorter one of the temperature fits as well. The field
    // comes as a pointer to member, which lets one function serve the keys 4, 5 and T.
    char answer[ANSWER_CHARS + 1];
    if (askAnswer(prompt, answer, maxLength)) applicableFog(set).*field = fogNumber(answer);
}

// Runs one menu key; false for Escape.
bool runFogMenuKey(CMorvexSet& set, int key) {
    char answer[ANSWER_CHARS + 1];
    switch (key) {
    case ESCAPE:
        return false;
    case '1':
        toggleCameraFog(set);
        break;
    case '2':
        if (askAnswer("Enter fog color r,g,b : ", answer, ANSWER_CHARS))
            scanFogColour(applicableFog(set), answer);
        break;
    case '3':
        if (askAnswer("Enter fog velocity x,y,z : ", answer, ANSWER_CHARS))
            scanFogVelocity(applicableFog(set), answer);
        break;
    case '4':
        askFogNumber(set, "Enter in fog taper : ", ANSWER_CHARS, &SFogParams::ceiling);
        break;
    case '5':
        askFogNumber(set, "Enter in fog density : ", ANSWER_CHARS, &SFogParams::density);
        break;
    // Keys arrive in upper case from getKeyUpper, so the letter cases also answer to small
    // letters.
    case 'T':
        askFogNumber(set, "Enter in temperature : ", TEMPERATURE_CHARS, &SFogParams::temperature);
        break;
    case '6':
        if (gEdTools->confirm("Reset all cameras to master fog setting?")) resetAllCamerasFog(set);
        break;
    case '7':
        computeCameraFog(set, set.currentCamera);
        break;
    case 'S':
        saveSetDialog(set);
        break;
    case '8':
        // The same viewer as key 7, but starting at the first camera whichever one is selected.
        computeCameraFog(set, 0);
        break;
    case '9':
        precomputeFogAndPVS(&set);
        break;
    case 'R':
        pickReverb(set);
        break;
    case 'V':
        testReverb(set);
        break;
    default:
        break;
    }
    // Every entry but the save and the reverb test edits the fog, the reverb or the cameras'
    // fog (a cancelled input counts too).
    if (key != 0 && std::strchr("12345T6789R", key)) markSetChanged();
    return true;
}

} // namespace

// Returns a reference into the set, so writing through it edits the master or the camera's own
// record in place. Ask again after a toggle or a new selection, since the choice may then differ.
SFogParams& applicableFog(CMorvexSet& set) {
    C3DSCamera& camera = selectedCamera(set);
    return camera.useSetDefaults ? set.fog : camera.fog;
}

void toggleCameraFog(CMorvexSet& set) {
    C3DSCamera& camera = selectedCamera(set);
    // The flag also switches the reverb between the set's preset and the camera's own, which is
    // itself left as it was.
    camera.useSetDefaults = camera.useSetDefaults ? 0 : 1;
    // Copied in both directions: a camera leaving the master starts from its present values, and
    // one going back loses its own, so two toggles do not restore them.
    camera.fog = set.fog;
}

void resetAllCamerasFog(CMorvexSet& set) {
    // Walks the whole array rather than the first cameraCount slots, so unused slots follow the
    // master too.
    for (C3DSCamera& camera : set.cameras) {
        camera.useSetDefaults = 1;
        camera.fog = set.fog;
    }
}

void scanFogColour(SFogParams& fog, const char* answer) {
    // sscanf fills from the left and stops at the first mismatch: "40,x,7" changes only the first
    // component. %d writes through int pointers, so the fields must stay ints.
    std::sscanf(answer, "%d,%d,%d", &fog.colorIndex[0], &fog.colorIndex[1], &fog.colorIndex[2]);
}

void scanFogVelocity(SFogParams& fog, const char* answer) {
    std::sscanf(answer, "%f,%f,%f", &fog.velocity[0], &fog.velocity[1], &fog.velocity[2]);
}

// Reads the longest numeric start, so "2.5abc" gives 2.5.
float fogNumber(const char* answer) { return float(std::strtod(answer, nullptr)); }

int32_t stepFogCamera(int32_t current, int32_t count, bool back) {
    // Without cameras there is nothing to wrap around. With 3 cameras, forward from 2 gives 0 and
    // back from 0 gives 2; with one, both directions stay at 0.
    if (count < 1) return 0;
    if (back) return current <= 0 ? count - 1 : current - 1;
    return current + 1 >= count ? 0 : current + 1;
}

void fogEditor(CMorvexSet& set) {
    if (set.geometryName[0]) set.buildThumbnails(0);
    set.currentCamera = 0;
    static int32_t marks[MAX_SET_CAMERAS];
    while (!gQuitting) {
        clearFrameBuffer();
        drawFogMenu(set);
        // Refilled every frame, since a click or a key may have changed any camera's flag.
        for (int32_t i = 0; i < set.cameraCount; ++i) marks[i] = set.cameras[i].useSetDefaults;
        const int32_t clicked = pickCameraFromThumbnails(set, marks);
        if (clicked >= 0) {
            // A click on another camera only selects it, which is no change to the set; a click on
            // the selected one acts as key 1.
            if (clicked == set.currentCamera) {
                toggleCameraFog(set);
                markSetChanged();
            } else
                set.currentCamera = clicked;
        }
        // Drawn after the menu and the thumbnails so that the pointer lies on top of them.
        gEdTools->drawMousePointer(0);
        pagePresent();
        if (keyWaiting() && !runFogMenuKey(set, getKeyUpper())) break;
    }
    clearKeyboard();
}

void computeCameraFog(CMorvexSet& set, int32_t index) {
    // Leaves before the video mode is touched; below this line there is at least one camera to
    // index.
    if (set.cameraCount < 1) return;
    const CEdFontKept font; // the video modes below choose fonts of their own
    gHeroLight.enabled = 0;
    gEdTools->showStatus("Getting ready");
    gGame->setGameRes();
    set.initScene();
    int32_t camera = index >= 0 && index < set.cameraCount ? index : 0;
    CKeyboard& keys = *gKeyboard;
    bool leave = false;
    // The outer loop runs once per camera shown, the inner one once per frame. C leaves the inner
    // loop with a new index, Escape with leave set.
    while (!leave && !gQuitting) {
        gEdTools->showStatus("Computing fog for camera %s", set.cameras[camera].name);
        // Deleted once per visit, ahead of the first frame, because making the camera current
        // computes the image only when its file is gone. The .pvs file is kept.
        removeBackdropFile(set.cameras[camera].name, ".fog");
        while (!gQuitting) {
            set.setCameraView(camera);
            set.render(0);
            pagePresent();
            if (keys.wasPressed(eScanEscape)) {
                leave = true;
                break;
            }
            if (keys.wasPressed(eScanC)) {
                camera = stepFogCamera(camera, set.cameraCount, keys.isDown(eScanLeftShift));
                break;
            }
        }
    }
    // The keys above were read by scan code. Clearing here keeps a leftover Escape from reaching
    // fogEditor's loop, where it would close the editor too.
    clearKeyboard();
    set.resetLights();
    gGame->setMenuRes();
}
