// soundgame.cpp - the sound front end's own part of the program and the game: the front-end
// music, game sounds off, the ambience channel and its fade, and the room reverb presets. What
// follows the game world (game sounds on, the listener, wind, water, train noises, the ambient
// string) is the game's: game/gamesound.cpp.
#include "foundation/gtfo.h"
#include "sound/sample.h"
#include "sound/sound.h"
#include "sound/sound3d.h"
#include "sound/soundoutput.h"
#include "ui/picklist.h"

// Drives playback through the lower sound functions and keeps the values that must outlast a call
// in one global state. That state holds the loop handles which stopGameSounds kills, the scale
// which updateAmbientChannel applies, the requested fade and the current reverb. A preset passes
// from its table row through setReverb, which both records and applies it.
SSoundGameState gSoundGame;

// Each row is name, volume, decay, damping. The row's position is the preset index, so reordering
// rows changes what an index kept elsewhere selects. A row too few would leave a zeroed preset at
// the end.
const SReverbPreset REVERB_PRESETS[REVERB_PRESET_COUNT] = {
    {"OFF", 0.0f, 0.0f, 0.0f},
    {"GENERIC", 0.5f, 1.493f, 0.5f},
    {"PADDEDCELL", 0.25f, 0.1f, 0.0f},
    {"ROOM", 0.417f, 0.4f, 0.666f},
    {"BATHROOM", 0.653f, 1.499f, 0.166f},
    {"LIVINGROOM", 0.208f, 0.478f, 0.0f},
    {"STONEROOM", 0.5f, 2.309f, 0.888f},
    {"AUDITORIUM", 0.403f, 4.279f, 0.5f},
    {"CONCERTHALL", 0.5f, 3.961f, 0.5f},
    {"CAVE", 0.5f, 2.886f, 1.304f},
    {"ARENA", 0.361f, 7.284f, 0.332f},
    {"HANGAR", 0.5f, 10.0f, 0.3f},
    {"CARPETEDHALLWAY", 0.153f, 0.259f, 2.0f},
    {"HALLWAY", 0.361f, 1.493f, 0.0f},
    {"STONECORRIDOR", 0.444f, 2.697f, 0.638f},
    {"ALLEY", 0.25f, 1.752f, 0.776f},
    {"FOREST", 0.111f, 3.145f, 0.472f},
    {"CITY", 0.111f, 2.767f, 0.224f},
    {"MOUNTAINS", 0.194f, 7.841f, 0.472f},
    {"QUARRY", 1.0f, 1.499f, 0.5f},
    {"PLAIN", 0.097f, 2.767f, 0.224f},
    {"PARKINGLOT", 0.208f, 1.652f, 1.5f},
    {"SEWERPIPE", 0.652f, 2.886f, 0.25f},
    {"UNDERWATER", 1.0f, 1.499f, 0.0f},
    {"DRUGGED", 0.875f, 8.392f, 1.388f},
    {"DIZZY", 0.139f, 17.234f, 0.666f},
    {"PSYCHOTIC", 0.486f, 7.563f, 0.806f},
};

namespace {

constexpr float SPLASH_CAP = 0.25f;
constexpr int32_t SPLASH_LOW_RATE = 30000; // Hz: at most this plays the 22,050 Hz music

SSoundGameState& st() { return gSoundGame; }

// Only ever lowers a volume: with a cap of 0.25, 0.8 becomes 0.25 while 0.1 stays.
void capChannelVol(int channel, float cap) {
    if (getSfxChannelVol(channel) > cap) setSfxChannelVol(channel, cap);
}

} // namespace

// --- Program and game --------------------------------------------------------------------------

void CSound::startSplashMusic() {
    // The caps come before the mute test, so they apply even when no music starts.
    capChannelVol(MUSIC_CHANNEL, SPLASH_CAP);
    capChannelVol(EFFECT_CHANNEL, SPLASH_CAP);
    capChannelVol(SPEECH_CHANNEL, 1.0f);
    if (soundMuted()) return;
    stopSplashMusic();
    // Bypasses setReverb, so the reverb recorded in the state is kept while the music plays dry.
    setReverbParams(0.0f, 0.0f, 0.0f);
    setListenerPos(0.0, 0.0, 0.0);
    setListenerOrient(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0);
    setListenerVel(0.0, 0.0, 0.0);
    soundStart();
    // The push and pop keep the music's channel and flag from carrying over to later sounds.
    pushSfxOptions();
    setNextSfxChannel(MUSIC_CHANNEL);
    addNextSfxFlags(SFX_NON_SPATIAL);
    startSfx(getSoundOutputRate() <= SPLASH_LOW_RATE ? "splash-music-22.wav"
                                                     : "splash-music-44.wav");
    popSfxOptions();
}

// Output stops before the samples are freed, so nothing is still playing from them. This drops
// every loaded sample, not just the music.
void CSound::stopSplashMusic() {
    soundStop();
    freeAllSamples();
}

// Unlike stopSplashMusic, this leaves the samples loaded.
void CSound::stopGameSounds() {
    SSoundGameState& s = st();
    s.gameSoundsRunning = 0;
    for (STrainNoise& noise : s.trainNoises) killSfx(noise.handle);
    killSfx(s.railLoopHandle);
    killSfx(s.outsideLoopHandle);
    soundStop();
}

// Must run again after the effect volume or the scale changes, as the product is computed only
// here: 0.8 at scale 0.5 gives 0.4.
void CSound::updateAmbientChannel() {
    if (isSfxChannelEnabled(EFFECT_CHANNEL)) {
        enableSfxChannel(AMBIENT_CHANNEL, 1);
        setSfxChannelVol(AMBIENT_CHANNEL, getSfxChannelVol(EFFECT_CHANNEL) * st().ambientScale);
    } else {
        enableSfxChannel(AMBIENT_CHANNEL, 0);
    }
}

// --- Ambience ------------------------------------------------------------------------------------

void CSound::fadeAmbientVol(float target, float seconds) {
    // Only records the request; neither ambientScale nor the channel's volume changes in this
    // call.
    st().ambientTarget = target;
    st().ambientFadeTime = seconds;
}

// --- Reverb ------------------------------------------------------------------------------------

void CSound::setReverbPreset(int index) {
    if (index < 0 || index >= REVERB_PRESET_COUNT) GTFO("CSound::setReverbPreset - invalid index");
    const SReverbPreset& p = REVERB_PRESETS[index];
    setReverb(p.volume, p.decay, p.damping);
}

void CSound::setReverb(float volume, float decay, float damping) {
    SSoundGameState& s = st();
    s.reverbVolume = volume;
    s.reverbDecay = decay;
    s.reverbDamping = damping;
    setReverbParams(volume, decay, damping);
}

// Tolerates a bad index, where setReverbPreset stops fatally.
const char* CSound::getReverbPresetName(int index) {
    if (index < 0 || index >= REVERB_PRESET_COUNT) return "????";
    return REVERB_PRESETS[index].name;
}

int CSound::getReverbPresetCount() { return REVERB_PRESET_COUNT; }

// Applies nothing itself. Names are added in table order because the chosen row becomes the preset
// index; on a negative result index stays untouched.
bool CSound::pickReverbPreset(const char* title, int& index) {
    CPickList list;
    for (const SReverbPreset& p : REVERB_PRESETS) list.add(p.name);
    const int chosen = list.run(title, index, 0);
    if (chosen < 0) return false;
    index = chosen;
    return true;
}
