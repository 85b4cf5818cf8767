// soundnames.cpp - sound strings: the sound list, the variant search, the play operations that
// turn a string into one file of the sound folder, and the log of missing sounds.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/console.h"
#include "foundation/crandom.h"
#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "foundation/sysservices.h"
#include "sound/sample.h"
#include "sound/sound.h"
#include "ui/edtools.h"
#include "ui/filelist.h"
#include "ui/strlist.h"
#include "ui/wildcard.h"

namespace {

constexpr int MAX_ROOM_SIZE = 5; // room-size classes 0..5
constexpr int LOG_NAME_SIZE = 256;
constexpr int LOG_RECORD_SIZE = 2048;

// The file names of the sound folder, filled once.
CStrList& soundList() {
    static CStrList list;
    return list;
}

// The names already written to the missing-sound log, from the first miss to the exit.
CStrList& missingList() {
    static CStrList list;
    return list;
}

// The room size at a world point for a "!" name (setSfxRoomSizeHook); none: 0 everywhere.
SfxRoomSizeHook sRoomSizeHook = nullptr;

// The match table of the last variant search.
char sMatches[SFX_MATCH_COUNT][SFX_MATCH_NAME_SIZE];
int sMatchCount = 0;

[[noreturn]] void invalidString(const char* string) { GTFO("Invalid sfx string: %s", string); }

bool endsName(char c) {
    return c == '\0' || c == '@' || c == '*' || std::isspace((unsigned char)c);
}

// Copies the name part of the string into out, ranges replaced by "?" or "??"; returns the
// position where copying stopped.
const char* expandName(const char* string, std::string& out) {
    const char* p = string;
    while (!endsName(*p)) {
        if (*p == '[') {
            int lo = 0, hi = 0, used = 0;
            if (std::sscanf(p, "[%d,%d]%n", &lo, &hi, &used) < 2 || used < 5 || lo > hi)
                invalidString(string);
            out += hi > 9 ? "??" : "?";
            p += used;
            continue;
        }
        out += *p++;
    }
    return p;
}

// Appends one whole record to the missing-sound log; a log that cannot be opened drops it.
void logMissing(const char* name) {
    char record[LOG_RECORD_SIZE] = "";
    appendFormat(record, sizeof record, "%s\n", REPORT_DASH_LINE);
    appendFormat(record, sizeof record, "Missing: %s\n", name);
    char timeText[64];
    formatReportTime(timeText, sizeof timeText);
    appendFormat(record, sizeof record, "Time: %s", timeText);
    char variable[LOG_NAME_SIZE];
    if (userNameVariable(variable, sizeof variable))
        appendFormat(record, sizeof record, "USERNAME: %s\n", variable);
    if (computerNameVariable(variable, sizeof variable))
        appendFormat(record, sizeof record, "COMPUTERNAME: %s\n", variable);
    std::FILE* log = debugFopen(SFX_MISSING_LOG, nullptr, "at", __FILE__, __LINE__);
    if (!log) return;
    std::fwrite(record, 1, std::strlen(record), log);
    debugFclose(log, __FILE__, __LINE__);
}

// A miss: the console line every time, the log record once per name.
SfxHandle reportMissing(const char* name) {
    consolePrintf(gConsole, "Can't find wav: %s\n", name);
    if (missingList().find(name) >= 0) return 0;
    missingList().add(name);
    logMissing(name);
    return 0;
}

// Reads the volume and frequency after the name; anything malformed is fatal.
void readFactors(const char* string, const char* p, float& volume, float& frequency) {
    while (*p) {
        if (std::isspace((unsigned char)*p)) {
            ++p;
            continue;
        }
        int used = 0;
        if (*p == '@') {
            if (std::sscanf(p, "@%f%n", &volume, &used) < 1 || used < 2 || !(volume >= 0.0f))
                invalidString(string);
        } else if (*p == '*') {
            if (std::sscanf(p, "*%f%n", &frequency, &used) < 1 || used < 2 || !(frequency > 0.0f))
                invalidString(string);
        } else {
            invalidString(string);
        }
        p += used;
    }
}

} // namespace

void fillSoundList() {
    if (soundList().getCount() != 0) return;
    addFileNames(&soundList(), SOUND_FOLDER, "*.wav");
    addFileNames(&soundList(), SOUND_FOLDER, "*.mp3");
}

void clearSoundListForTest() {
    soundList().freeAll();
    missingList().freeAll();
}

void CSound::pickSfxVariant(char* outName, const char* pattern) {
    sMatchCount = 0;
    outName[0] = '\0';
    const CStrList& list = soundList();
    for (int i = 0; i < list.getCount() && sMatchCount < SFX_MATCH_COUNT; ++i) {
        const char* name = list.get(i);
        // A name that does not fit the table is never a candidate.
        if (std::strlen(name) >= size_t(SFX_MATCH_NAME_SIZE)) continue;
        if (!matchWildcard(pattern, name, 0)) continue;
        copyString(sMatches[sMatchCount++], SFX_MATCH_NAME_SIZE, name);
    }
    if (sMatchCount > 0)
        copyString(outName, SFX_MATCH_NAME_SIZE, sMatches[grimRand() % sMatchCount]);
}

SfxHandle CSound::playSfxString(const void* userData, const char* string, float x, float y, float z,
                                const float* position, int32_t flags) {
    if (soundMuted() || !string || !string[0]) return 0;

    std::string expanded;
    const char* rest = expandName(string, expanded);
    if (expanded.find('.') == std::string::npos) expanded += ".wav";
    // A name beyond the buffers of one call is never looked up.
    if (expanded.size() >= size_t(SFX_NAME_SIZE)) return reportMissing(expanded.c_str());

    char chosen[SFX_MATCH_NAME_SIZE] = "";
    if (expanded.find('!') == std::string::npos) {
        pickSfxVariant(chosen, expanded.c_str());
    } else {
        CVector point(x, y, z);
        if (position) point = CVector(x + position[0], y + position[1], z + position[2]);
        const int c = sRoomSizeHook ? sRoomSizeHook(point) : 0;
        // c, c + 1, c - 1, c + 2, c - 2, ...: the higher neighbour first at each distance.
        for (int d = 0; d <= 4 && !chosen[0]; ++d) {
            for (int sign = 1; sign >= -1 && !chosen[0]; sign -= 2) {
                if (d == 0 && sign < 0) break;
                // In 64 bits: a room size far outside the classes must not wrap into them.
                const int64_t digit = int64_t(c) + sign * d;
                if (digit < 0 || digit > MAX_ROOM_SIZE) continue;
                std::string tried = expanded;
                for (char& ch : tried)
                    if (ch == '!') ch = char('0' + digit);
                pickSfxVariant(chosen, tried.c_str());
            }
        }
    }
    if (!chosen[0]) return reportMissing(expanded.c_str());

    float volume = 1.0f, frequency = 1.0f;
    readFactors(string, rest, volume, frequency);

    pushSfxOptions();
    if (position)
        setNextSfxPosPtr(position);
    else
        setNextSfxPos(x, y, z);
    setNextSfxFlags(flags);
    setNextSfxUserData(0, reinterpret_cast<uintptr_t>(userData));
    setNextSfxVol(volume);
    setNextSfxFreq(frequency);
    const SfxHandle handle = startSfx(chosen);
    popSfxOptions();
    return handle;
}

SfxHandle CSound::playNonSpatial(const void* userData, const char* string) {
    return playSfxString(userData, string, 0.0f, 0.0f, 0.0f, nullptr, SFX_NON_SPATIAL);
}

SfxRoomSizeHook setSfxRoomSizeHook(SfxRoomSizeHook hook) {
    const SfxRoomSizeHook replaced = sRoomSizeHook;
    sRoomSizeHook = hook;
    return replaced;
}

namespace {
SfxHandle (*sPlayAtTestHook)(const void*, const char*, const CVector&) = nullptr;
} // namespace

void setSoundPlayAtTestHook(SfxHandle (*hook)(const void*, const char*, const CVector&)) {
    sPlayAtTestHook = hook;
}

SfxHandle CSound::playAt(const void* userData, const char* string, const CVector& position) {
    if (sPlayAtTestHook) return sPlayAtTestHook(userData, string, position);
    return playSfxString(userData, string, position.x, position.y, position.z, nullptr, 0);
}

SfxHandle CSound::playAtPtr(const void* userData, const char* string, const float* position) {
    return playSfxString(userData, string, 0.0f, 0.0f, 0.0f, position, 0);
}

SfxHandle CSound::playNonSpatialDelayed(const void* userData, const char* string, float delay) {
    pushSfxOptions();
    setNextSfxDelay(delay);
    const SfxHandle handle = playNonSpatial(userData, string);
    popSfxOptions();
    return handle;
}

SfxHandle CSound::playAtDelayed(const void* userData, const char* string, const CVector& position,
                                float delay) {
    pushSfxOptions();
    setNextSfxDelay(delay);
    const SfxHandle handle = playAt(userData, string, position);
    popSfxOptions();
    return handle;
}

SfxHandle CSound::playAtPtrDelayed(const void* userData, const char* string, const float* position,
                                   float delay) {
    pushSfxOptions();
    setNextSfxDelay(delay);
    const SfxHandle handle = playAtPtr(userData, string, position);
    popSfxOptions();
    return handle;
}

int CSound::isPlaying(SfxHandle handle) { return isSfxPlaying(handle); }

int CSound::kill(SfxHandle handle) { return killSfx(handle); }

float CSound::getSfxLength(const char* string) {
    SampleInfo info;
    size_t n = 0;
    while (string[n] && !endsName(string[n]) && n + 1 < sizeof info.name) ++n;
    std::memcpy(info.name, string, n);
    info.name[n] = '\0';
    if (!getSampleInfo(&info)) return -1.0f;
    return info.rate > 0 ? float(info.length) / float(info.rate) : 0.0f;
}

int inputSfxString(char* buffer, const char* prompt, int size) {
    return gEdTools->inputString(prompt, buffer,
                                 size < SFX_STRING_INPUT_SIZE ? size : SFX_STRING_INPUT_SIZE, 1);
}

void pinSfxPointersInto(const void* begin, size_t size) {
    const auto inside = [&](const void* p) {
        const auto a = reinterpret_cast<uintptr_t>(p);
        const auto b = reinterpret_cast<uintptr_t>(begin);
        return p && a >= b && a < b + size;
    };
    for (SfxHandle h = firstSfxHandle(); h != 0; h = nextSfxHandle(h)) {
        SfxOptions options;
        if (!getSfxOptions(h, &options)) continue;
        // getSfxOptions computed the sound, so pos and vel hold the tracked values of now.
        if (options.posMode != SFX_BY_VALUE && inside(options.posPtr))
            setSfxPos(h, options.pos[0], options.pos[1], options.pos[2]);
        if (options.velMode != SFX_BY_VALUE && inside(options.velPtr))
            setSfxVel(h, options.vel[0], options.vel[1], options.vel[2]);
    }
}
