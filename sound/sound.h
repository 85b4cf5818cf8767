// sound.h - the global sound object, the game's front end of the sound system: start and stop
// of the sound system with the program and with each game, sound strings turned into files of
// the sound folder and played, the front-end music, the listener on the view camera, the
// ambience (the mission's ambient loop, wind, water), the noises of a train set and the room
// reverb presets.
//
// The sound system reads no game state. The operations that follow the game world
// (startGameSounds, update, updateListener, updateTrainSounds, setAmbientSound) are declared
// here and defined by the game (game/gamesound.cpp), which calls down into the sound system; a
// "!" name's room size comes through the hook that the set fills (setSfxRoomSizeHook).
//
// Construction (before the program's entry) sets 3 effect channels for the settings file and
// the sound defaults, whose device selection lists the host's audio devices (the audio backend
// starts then). init fills the sound list and opens the output device; shutdown stops output,
// closes the devices and frees every sample, is safe to call any number of times and returns at
// once when called while it runs (the fatal stop calls it too).
//
// Sound strings: a file-name pattern of the sound folder up to the first white space, "@" or
// "*" ("?" one character, "*" any run, case ignored), where "[lo,hi]" stands for one "?" (two
// when hi > 9) and each "!" for the room-size class 0..5 at the sound's position; ".wav" is
// appended to a name without "."; then optionally "@<volume>" (at least 0) and "*<frequency>"
// (above 0). One matching file, chosen at random among the first 40 matches, is started. A
// malformed range, value or stray character stops the program with "Invalid sfx string: %s".
//
// Channels as used here (the constants below): 0 effects, 1 music, 2 script speech, 3 ambience
// (following channel 0).
// Every play operation returns the started sound's handle, or 0 when nothing started; it leaves
// the effect options and their stack depth as it found them. userData goes into the first
// user-data word of the sound's options. Positions are world units. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/vecmath.h"
#include "sound/sfx.h"

constexpr int SFX_MATCH_COUNT = 40;     // candidates of one variant search
constexpr int SFX_MATCH_NAME_SIZE = 40; // a candidate file name with its terminator
constexpr int SFX_NAME_SIZE = 100;      // an expanded sound name with its terminator
constexpr int AMBIENT_STRING_SIZE = 40; // the ambient sound string with its terminator
constexpr int REVERB_PRESET_COUNT = 27;
constexpr int TRAIN_NOISE_COUNT = 10;
constexpr int SFX_STRING_INPUT_SIZE = 32; // characters of the editor's sound-string input
constexpr int EFFECT_CHANNEL = 0;
constexpr int MUSIC_CHANNEL = 1;
constexpr int SPEECH_CHANNEL = 2;
constexpr int AMBIENT_CHANNEL = 3;

// The developers' log of missing sounds: a text file in the program folder, appended to; each
// missing name reaches it once per run.
constexpr const char* SFX_MISSING_LOG = "sfxmissing.txt";

// One moving rail noise of a train set: where it is and the sound playing there.
struct STrainNoise {
    float position[3];
    SfxHandle handle;
};

class CSound {
public:
    CSound();
    // Fills the sound list when it is still empty, opens the selected output device; a device
    // that mixes in hardware gets 16-bit stereo at 44,100 Hz. Start-up reads no result.
    void init();
    void shutdown();

    // --- Sound strings ------------------------------------------------------------------------
    // The six play operations: without a position (non-spatial), at a copied position, or
    // following the float position pointed to (which must outlive the sound or be pinned,
    // pinSfxPointersInto); the delayed forms start after the given seconds.
    SfxHandle playNonSpatial(const void* userData, const char* string);
    SfxHandle playAt(const void* userData, const char* string, const CVector& position);
    SfxHandle playAtPtr(const void* userData, const char* string, const float* position);
    SfxHandle playNonSpatialDelayed(const void* userData, const char* string, float delay);
    SfxHandle playAtDelayed(const void* userData, const char* string, const CVector& position,
                            float delay);
    SfxHandle playAtPtrDelayed(const void* userData, const char* string, const float* position,
                               float delay);
    // The engine of all six: x, y, z is the sound's position, or with a pointer only an offset
    // of the point where the room size is looked up; flags replace the options' flag word.
    SfxHandle playSfxString(const void* userData, const char* string, float x, float y, float z,
                            const float* position, int32_t flags);
    // The variant search: one of the first 40 files of the sound list matching the pattern,
    // chosen by the program's C-library random generator, into outName (SFX_MATCH_NAME_SIZE
    // bytes); empty when nothing matches.
    void pickSfxVariant(char* outName, const char* pattern);
    int isPlaying(SfxHandle handle);
    int kill(SfxHandle handle);
    // Seconds of the sample named at the start of the string (no pattern processing), -1.0
    // when it cannot be found.
    float getSfxLength(const char* string);

    // --- Program and game -------------------------------------------------------------------
    // Front-end music on channel 1 (channel volumes capped first, also while muted).
    void startSplashMusic();
    void stopSplashMusic();
    // Starts output, the listener, the reverb and the ambience for a game played; without
    // active output game sounds stay off.
    void startGameSounds();
    void stopGameSounds();
    // Once per game frame: listener, wind, water, ambient fade, train noises.
    void update();
    // The listener on the view camera, and the wind target of castle sets.
    void updateListener();
    // The rail and outside loops and the moving noises of a train set.
    void updateTrainSounds();
    // Channel 3 on exactly when channel 0 is, at channel 0's volume x the ambient scale.
    void updateAmbientChannel();

    // --- Ambience -----------------------------------------------------------------------------
    // Kills the ambient sound and remembers the string (39 characters at most: a longer one is
    // refused, the ambient string emptied, and the console says so); while game sounds run it
    // starts at once.
    void setAmbientSound(const char* string);
    // Fades channel 3's scale to target over seconds (0: at the next update).
    void fadeAmbientVol(float target, float seconds);

    // --- Reverb -------------------------------------------------------------------------------
    // Applies preset index 0..26; another index stops with "CSound::setReverbPreset - invalid
    // index".
    void setReverbPreset(int index);
    // Remembers the values and hands them to the output device.
    void setReverb(float volume, float decay, float damping);
    // The preset's name, "????" outside 0..26.
    const char* getReverbPresetName(int index);
    int getReverbPresetCount();
    // A pick list of the 27 names titled title, starting at index: a choice is stored in index
    // (true); Escape leaves it (false).
    bool pickReverbPreset(const char* title, int& index);

private:
    bool mShuttingDown = false;
};

extern CSound gSound;

// The front end's module state, saved nowhere: what the ambience and the train sounds work in.
struct SSoundGameState {
    int32_t gameSoundsRunning = 0;
    char ambientString[AMBIENT_STRING_SIZE] = {};
    SfxHandle ambientHandle = 0;
    float ambientScale = 0.0f, ambientTarget = 0.0f, ambientFadeTime = 0.0f;
    float windTarget = 0.0f, windLevel = 0.0f, waterLevel = 0.0f;
    SfxHandle windHandle = 0, waterHandle = 0;
    float lastListenerPos[3] = {};
    float reverbVolume = 0.0f, reverbDecay = 0.0f, reverbDamping = 0.0f;
    STrainNoise trainNoises[TRAIN_NOISE_COUNT] = {};
    float trainNoiseVel[3] = {};
    float nextTrainNoise = 0.0f;
    const char* insideName = "int";
    const char* prevInsideName = "x";
    int32_t insideTestCamera = 0;
    SfxHandle railLoopHandle = 0, outsideLoopHandle = 0;
};
extern SSoundGameState gSoundGame;

// One row of the reverb presets: single-precision values of the environment presets.
struct SReverbPreset {
    const char* name;
    float volume, decay, damping;
};
extern const SReverbPreset REVERB_PRESETS[REVERB_PRESET_COUNT];

// The editor's one-line input of a sound string (SFX_STRING_INPUT_SIZE characters at most,
// starting from the buffer's text); 0 when the user cancels. size: the buffer's bytes when it
// holds fewer than SFX_STRING_INPUT_SIZE (the prompt then takes at most size - 1 characters).
int inputSfxString(char* buffer, const char* prompt, int size = SFX_STRING_INPUT_SIZE);

// Every live sound whose tracked position or velocity points into [begin, begin + size) is
// pinned at the values it points to now, so that it plays on there and nothing reads the memory
// once it is freed. Called before an actor is freed.
void pinSfxPointersInto(const void* begin, size_t size);

// Where a sound string's "!" finds the room size at the sound's position: the program's set
// fills it with its rooms' (sets/set.cpp); null (as before any set exists) answers 0 everywhere.
// The hook answers on the main thread, at each play operation of a "!" name. Returns the hook
// it replaces.
using SfxRoomSizeHook = int32_t (*)(const CVector& point);
SfxRoomSizeHook setSfxRoomSizeHook(SfxRoomSizeHook hook);

// The sound list (file names of the sound folder) is filled once; tests refill it.
void fillSoundList();
void clearSoundListForTest();

// Test support: a function run at the start of every shutdown (null for none), so that a test
// can raise a failure from inside the sound shutdown.
void setSoundShutdownTestHook(void (*hook)());
// Test support: a function that takes playAt's place (null for none): it receives playAt's
// arguments and its answer is playAt's, and no sound is started.
void setSoundPlayAtTestHook(SfxHandle (*hook)(const void* userData, const char* sound,
                                              const CVector& position));
