// audiosdl.cpp - the SDL2 audio backend: SDL's output and capture devices, each stream opened
// in exactly the format asked (SDL converts to what the host plays). SDL's callback only moves
// bytes between the stream and SDL; it never waits for the program.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/audiobackend.h"
#include "platform/hostalloc.h"

namespace plat::detail {
namespace {

constexpr int MIN_CALLBACK_FRAMES = 128;
constexpr int MAX_CALLBACK_FRAMES = 4096;

bool sdlStart() {
    if (SDL_WasInit(SDL_INIT_AUDIO)) return true;
    // The program handles its own signals (SDL's events start with audio).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

int count(bool capture) {
    const int n = SDL_GetNumAudioDevices(capture ? 1 : 0);
    return n < 0 ? 0 : n;
}

bool name(int device, bool capture, char* out, int size) {
    const char* n = SDL_GetAudioDeviceName(device, capture ? 1 : 0);
    if (!n) return false;
    std::snprintf(out, size_t(size), "%s", n);
    return true;
}

int sdlOutputCount() { return count(false); }
int sdlCaptureCount() { return count(true); }
bool sdlOutputName(int device, char* out, int size) { return name(device, false, out, size); }
bool sdlCaptureName(int device, char* out, int size) { return name(device, true, out, size); }

// A single listed output is the default; otherwise the one SDL names as the default, or an
// entry of its own when it is not in the list.
int sdlDefaultOutput(char* out, int size) {
    const int n = count(false);
    if (n == 1) return 0;
    char* defaultName = nullptr;
    SDL_AudioSpec spec;
    if (SDL_GetDefaultAudioInfo(&defaultName, &spec, 0) != 0 || !defaultName) {
        out[0] = 0; // no default known
        return AUDIO_DEFAULT_DEVICE;
    }
    int found = AUDIO_DEFAULT_DEVICE;
    for (int i = 0; i < n && found < 0; ++i) {
        const char* listed = SDL_GetAudioDeviceName(i, 0);
        if (listed && std::strcmp(listed, defaultName) == 0) found = i;
    }
    if (found < 0) std::snprintf(out, size_t(size), "%s", defaultName);
    SDL_free(defaultName);
    return found;
}

// SDL converts from any PCM format, so every capture format is offered.
uint32_t sdlCaptureFormats(int) { return 0xFFF; }

SAudioCaps sdlCaps(int) { return SAudioCaps{false, 0}; }

void SDLCALL playCallback(void* user, Uint8* out, int bytes) {
    pullAudioOutput(*static_cast<SAudioStream*>(user), out, uint32_t(bytes));
}

void SDLCALL recordCallback(void* user, Uint8* in, int bytes) {
    pushAudioCapture(*static_cast<SAudioStream*>(user), in, uint32_t(bytes));
}

SDL_AudioDeviceID idOf(const SAudioStream& stream) {
    return SDL_AudioDeviceID(reinterpret_cast<uintptr_t>(stream.host));
}

AudioResult sdlOpenStream(SAudioStream& stream) {
    SDL_AudioSpec want{}, have{};
    want.freq = stream.format.rate;
    want.format = stream.format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = Uint8(stream.format.channels);
    // About 20 ms per callback, a power of two.
    int frames = MIN_CALLBACK_FRAMES;
    while (frames * 2 <= stream.format.rate / 50 && frames < MAX_CALLBACK_FRAMES) frames *= 2;
    want.samples = Uint16(frames);
    want.callback = stream.capture ? recordCallback : playCallback;
    want.userdata = &stream;
    const int capture = stream.capture ? 1 : 0;
    const char* device =
        stream.device >= 0 ? SDL_GetAudioDeviceName(stream.device, capture) : nullptr;
    if (stream.device >= 0 && !device) return AUDIO_NO_DRIVER;
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(device, capture, &want, &have, 0);
    if (id == 0) return AUDIO_ALLOCATED;
    stream.host = reinterpret_cast<void*>(uintptr_t(id));
    // An output plays at once (silence until there is something); a capture waits for its start.
    if (!stream.capture) SDL_PauseAudioDevice(id, 0);
    return AUDIO_OK;
}

void sdlCloseStream(SAudioStream& stream) {
    if (const SDL_AudioDeviceID id = idOf(stream)) SDL_CloseAudioDevice(id);
    stream.host = nullptr;
}

void sdlLockStream(SAudioStream& stream) {
    if (const SDL_AudioDeviceID id = idOf(stream)) SDL_LockAudioDevice(id);
}

void sdlUnlockStream(SAudioStream& stream) {
    if (const SDL_AudioDeviceID id = idOf(stream)) SDL_UnlockAudioDevice(id);
}

void sdlRunCapture(SAudioStream& stream, bool run) {
    if (const SDL_AudioDeviceID id = idOf(stream)) SDL_PauseAudioDevice(id, run ? 0 : 1);
}

} // namespace

// Every operation is a host call (SDL and the sound server's client library it loads).
constinit const SAudioOps SDL_AUDIO{
    .start = SHostCallOf<sdlStart>::call,
    .outputCount = SHostCallOf<sdlOutputCount>::call,
    .outputName = SHostCallOf<sdlOutputName>::call,
    .defaultOutput = SHostCallOf<sdlDefaultOutput>::call,
    .captureCount = SHostCallOf<sdlCaptureCount>::call,
    .captureName = SHostCallOf<sdlCaptureName>::call,
    .captureFormats = SHostCallOf<sdlCaptureFormats>::call,
    .caps = SHostCallOf<sdlCaps>::call,
    .openStream = SHostCallOf<sdlOpenStream>::call,
    .closeStream = SHostCallOf<sdlCloseStream>::call,
    .lockStream = SHostCallOf<sdlLockStream>::call,
    .unlockStream = SHostCallOf<sdlUnlockStream>::call,
    .runCapture = SHostCallOf<sdlRunCapture>::call,
};

} // namespace plat::detail
