// eventcommands.cpp - the event list's commands: the table of names, each command's argument
// scan, its checks in order, and (outside check-only mode) its effect.
#include "actors/eventcommands.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <string>

#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/script.h"
#include "foundation/gtfo.h"
#include "foundation/fileio.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herotable.h"
#include "game/netgame.h"
#include "props/boxactor.h"
#include "props/lever.h"
#include "sets/set.h"
#include "sets/setlight.h"
#include "sets/weather.h"
#include "skeletal/character.h"
#include "skeletal/motioncontroller.h"
#include "skeletal/motionlist.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "weapons/firesystem.h"

namespace {

// Runs one item of an event list as a command. runEventCommand finds the name in COMMANDS, notes
// in sArgumentsOffset how far the arguments lie from the item's start, and hands the argument text
// to that row's handler. The handler scans the text, has finish refuse leftovers, looks up the
// actors, lights or cameras it names and, in check-only mode, returns before it changes anything.
// Checking and running thus share one path, and a run repeats the checks. A result of 0 means
// failure, with the reason left in the list; 1 means the item is accepted.
constexpr double DEGREES_TO_RADIANS = 0.017453292519444445;
// Used by switchCamera when the command gives no time of its own.
constexpr float DEFAULT_HOLD_SECONDS = 3.0f;
// The scan formats spell the limit out as %99, one less than this size to leave room for the
// terminator. Change the size and the formats together, or a long argument can overrun its buffer.
constexpr int ARGUMENT_SIZE = 100;      // scanned text arguments: 99 characters
constexpr int NAME_ARGUMENT_SIZE = 201; // parenthesised light and actor names: 200
constexpr int FLAG_ARGUMENT_SIZE = 32;
constexpr int MAX_SFX_HANDLE_NAME = 19;
constexpr int MAX_TIMER_NAME = 31;
constexpr int MAX_COUNTER_NAME = 31;
constexpr int CUE_CHANNEL = 1;

struct SKind {
    const char* name;
    int code;
};
// Death and damage kinds share names but not a numbering: "Fire" is 10 as a death and 102 as a
// damage, "electrocute" 6 and 106, while gas is 105 in both. A name must therefore be looked up in
// the table that fits the call receiving the code.
constexpr SKind DEATH_KINDS[] = {
    {"generic", 0},   {"drown", 1},   {"fall", 2},        {"explode", 3},
    {"fallApart", 4}, {"shatter", 5}, {"electrocute", 6}, {"Chopped", 7},
    {"Crushed", 8},   {"Impale", 9},  {"Fire", 10},       {"gas", 105},
};
constexpr SKind DAMAGE_KINDS[] = {
    {"generic", 100}, {"bullet", 101}, {"Fire", 102},        {"Blade", 103},
    {"Stake", 104},   {"Gas", 105},    {"electrocute", 106},
};

template <size_t N>
int findKind(const SKind (&table)[N], const char* name) {
    // The comparison ignores case, so "FALL" finds "fall". No code in the tables is negative,
    // which leaves -1 free to mean an unknown name.
    for (const SKind& kind : table)
        if (equalFolded(kind.name, name)) return kind.code;
    return -1;
}

// Characters from the item's start to its arguments: the scans' minimum counts are measured
// from the item's start, so that a scan that reached its end always passes them.
int sArgumentsOffset = 0;

// The scan reached its final %n and, counted from the item's start, consumed at least min.
bool reached(int used, int min) { return used >= 0 && used + sArgumentsOffset >= min; }

// Trims trailing white space in place.
void trimEnd(char* text) {
    size_t length = std::strlen(text);
    // The cast keeps characters above 127 from reaching isspace as negative values, for which its
    // behaviour is undefined.
    while (length > 0 && std::isspace(static_cast<unsigned char>(text[length - 1])))
        text[--length] = 0;
}

// Trims leading and trailing white space in place.
void trim(char* text) {
    // The end goes first, so a text of blanks alone is already empty here and the search for the
    // start stops at once. The move below takes strlen + 1 bytes to bring the terminator along,
    // and memmove is needed because source and target overlap.
    trimEnd(text);
    size_t start = 0;
    while (std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    if (start) std::memmove(text, text + start, std::strlen(text + start) + 1);
}

// Only white space from p on.
bool onlyBlanks(const char* p) {
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    return *p == 0;
}

// The rest after a command's arguments: only white space, else "Extra characters found".
int finish(CEventList& list, const char* rest) {
    // Called with the position after the closing parenthesis, so "flagOn(a) b" is refused while
    // trailing blanks pass.
    if (!onlyBlanks(rest)) return list.setError("Extra characters found");
    return 1;
}

// An actor of the class; null on an error (text set), or ACTOR_NOT_PRESENT.
CMorvexActor* actorOf(const char* name, SActorType* type) {
    return resolveActorArgument(name, type, type->name);
}

// The set light of the name, or an error.
int findSetLight(CEventList& list, const char* name, C3DSLight*& light, CMorvexLight*& render) {
    // Both outputs are cleared first, so a lookup that finds nothing leaves null and not an old
    // pointer. A missing light is an error here; a missing render is left to the callers, which
    // test it after their check-only return.
    light = nullptr;
    render = nullptr;
    gSet.findLight(name, light, render);
    if (!light) return list.setError("SpotLight %s doesn't exist.", name);
    return 1;
}

int ambientLevelOk(CEventList& list, float level) {
    // Levels are written in percent. The callers scale them by 0.01 after this test, so 50 reaches
    // the set as 0.5.
    if (level < 0.0f || level > 100.0f)
        return list.setError("Ambient value %g is out of range (1..100)", double(level));
    return 1;
}

// --- The commands: args points at the first non-blank character after the name. ------------

int cmdAdvanceLightFilter(CEventList& list, const char* args) {
    char name[NAME_ARGUMENT_SIZE];
    if (!parseParenthesizedArgument(args, name, sizeof name)) return 0;
    if (!finish(list, args)) return 0;
    C3DSLight* light;
    CMorvexLight* render;
    if (!findSetLight(list, name, light, render)) return 0;
    if (list.checkOnly()) return 1;
    // Tested after the check-only return, so checking a list accepts a light that has no render
    // counterpart.
    if (!render)
        GTFO("Can't find CMorvexLight for light %s in advanceLightFilter meta-command", name);
    light->advanceFilter(render);
    return 1;
}

// Scans in stages, because the location may be three numbers or an actor's name and the last
// number is optional. "(50, 1, 2, 3, 8)" gives size 50, location (1, 2, 3) and blast 8; "(50,
// barrel)" gives size 50, the position of barrel and blast 4.
int cmdCreateExplosion(CEventList& list, const char* args) {
    static const char* const PARSE = "Error parsing createExplosion() parms";
    float size = 0.0f;
    int used = -1;
    if (std::sscanf(args, "( %f , %n", &size, &used) < 1 || !reached(used, 0))
        return list.setError(PARSE);
    const char* p = args + used;
    CVector location(0.0f, 0.0f, 0.0f);
    bool present = true;
    float x, y, z;
    used = -1;
    // Numbers are tried first. A name makes the first %f fail, so p stays where it was and the
    // same text is scanned again as a name.
    if (std::sscanf(p, "%f , %f , %f %n", &x, &y, &z, &used) == 3 && used >= 0) {
        location = CVector(x, y, z);
        p += used;
    } else {
        char name[ARGUMENT_SIZE];
        used = -1;
        if (std::sscanf(p, " %99[^,)] %n", name, &used) < 1 || !reached(used, 0))
            return list.setError(PARSE);
        // The scan runs up to the comma or parenthesis and takes blanks before it along: "barrel
        // )" yields "barrel " until trimmed.
        trimEnd(name);
        CMorvexActor* actor = actorOf(name, &gTypeCMorvexActor);
        if (!actor) return 0;
        // An actor that is not present does not end the command at once. The remaining arguments
        // are still parsed, so a syntax error after the name is reported in this case too, and the
        // explosion is dropped at the end.
        if (actor == ACTOR_NOT_PRESENT)
            present = false;
        else
            location = actor->position();
        p += used;
    }
    float blast = 4.0f;
    if (*p == ',') {
        used = -1;
        if (std::sscanf(p, ", %f %n", &blast, &used) < 1 || !reached(used, 0))
            return list.setError(PARSE);
        p += used;
    }
    if (*p != ')')
        return list.setError("Error parsing createExplosion() parms, expected matching ')'");
    if (!finish(list, p + 1)) return 0;
    if (list.checkOnly() || !present) return 1;
    gFire.explode(location, size, 1500.0f, blast);
    return 1;
}

int cmdDeleteActor(CEventList& list, const char* args) {
    char name[NAME_ARGUMENT_SIZE];
    if (!parseParenthesizedArgument(args, name, sizeof name)) return 0;
    if (!finish(list, args)) return 0;
    CMorvexActor* actor = actorOf(name, &gTypeCMorvexActor);
    // During a run the command counts as done when the lookup fails, since the actor it should
    // remove is not there anyway.
    if (!actor) return list.checkOnly() ? 0 : 1; // a missing actor fails only the check
    if (list.checkOnly() || actor == ACTOR_NOT_PRESENT) return 1;
    // The actor is marked here and not destroyed, so the pointer stays usable for the box test
    // that follows.
    actor->wasCreated = 2;
    if (CMorvexActor* box = actorCast(actor, gTypeCBoxActor.hash)) {
        auto* boxActor = static_cast<CBoxActor*>(box);
        boxActor->loopWavName[0] = 0; // not started again
        killSfx(boxActor->loopSoundHandle);
    }
    // STAND-IN: the chain empties its two sound names and kills its sound here once it is
    // built; until then no chain exists.
    return 1;
}

int cmdDisplayBitmap(CEventList& list, const char* args) {
    char file[ARGUMENT_SIZE];
    int width = 0, height = 0, used = -1;
    // The file name ends at the first blank or comma, so names with blanks cannot be given.
    if (std::sscanf(args, "( %99[^ ,], %d, %d )%n", file, &width, &height, &used) < 3 ||
        !reached(used, 0))
        return list.setError("Error parsing displayBitmap() parms");
    if (!finish(list, args + used)) return 0;
    // A plain content name in the art folder; anything else counts as missing.
    const int32_t bytes = isPlainName(file) ? getFileSize("art", file) : -1;
    if (bytes < 0) return list.setError("Bitmap doesn't exist");
    // The file must hold exactly one byte per pixel and nothing else: 640 by 480 needs 307200
    // bytes. The product is formed in 64 bits because two large int values could overflow 32. This
    // test stands before the check-only return and so applies to checks and runs alike.
    if (int64_t(width) * int64_t(height) != bytes)
        return list.setError("Bitmap file size does not match specified dimensions");
    if (list.checkOnly()) return 1;
    gGame->displayBitmap(file, width, height);
    return 1;
}

int cmdFadeAmbientSound(CEventList& list, const char* args) {
    float target = 0.0f, seconds = 0.0f;
    int used = -1;
    if (std::sscanf(args, "(%f, %f )%n", &target, &seconds, &used) < 2 || !reached(used, 0))
        return list.setError("Error parsing fadeAmbientSound parms");
    if (!finish(list, args + used)) return 0;
    if (!list.checkOnly()) gSound.fadeAmbientVol(target, seconds);
    return 1;
}

int cmdFadeSfx(CEventList& list, const char* args) {
    char name[ARGUMENT_SIZE];
    float volume = 0.0f, seconds = 0.0f;
    int used = -1;
    if (std::sscanf(args, "(%99[^,], %f, %f )%n", name, &volume, &seconds, &used) < 3 ||
        !reached(used, 0))
        return list.setError("Error parsing fadeSfx parms");
    if (!finish(list, args + used)) return 0;
    if (list.checkOnly()) return 1;
    trim(name);
    SfxHandle handle = list.getSfxHandle(name);
    // A name without a live handle is no error; the command then does nothing and succeeds.
    if (!handle) return 1;
    // A time of zero or less sets the volume at once instead of starting a fade.
    if (seconds <= 0.0f)
        setSfxVol(handle, volume);
    else
        fadeSfx(handle, volume, seconds, 0);
    return 1;
}

// flagOn, flagOff, gameFlagOn, gameFlagOff.
int flagCommand(CEventList& list, const char* args, bool game, int on) {
    char name[FLAG_ARGUMENT_SIZE];
    if (!parseParenthesizedArgument(args, name, sizeof name)) return 0;
    if (!finish(list, args)) return 0;
    if (list.checkOnly()) return 1;
    // The four flag commands differ just in this choice of store and in the value, 1 or 0, that
    // they pass in.
    if (game)
        list.setGameFlag(name, on);
    else
        list.setPersistentEvent(name, on);
    return 1;
}
int cmdFlagOn(CEventList& list, const char* args) { return flagCommand(list, args, false, 1); }
int cmdFlagOff(CEventList& list, const char* args) { return flagCommand(list, args, false, 0); }
int cmdGameFlagOn(CEventList& list, const char* args) { return flagCommand(list, args, true, 1); }
int cmdGameFlagOff(CEventList& list, const char* args) { return flagCommand(list, args, true, 0); }

int cmdHurtCharacter(CEventList& list, const char* args) {
    char name[ARGUMENT_SIZE], kindName[ARGUMENT_SIZE];
    float amount = 0.0f;
    int used = -1;
    if (std::sscanf(args, " ( %99[^,], %99[^,],%f)%n", name, kindName, &amount, &used) < 3 ||
        !reached(used, 2))
        return list.setError("Error parsing hurtCharacter parms");
    if (!finish(list, args + used)) return 0;
    // The blank before each %99 in the format already skips leading white space, so the end alone
    // needs trimming.
    trimEnd(name);
    trimEnd(kindName);
    CMorvexActor* actor = actorOf(name, &gTypeCCharacter);
    if (!actor) return 0;
    // The kind is checked before the test for a present actor, so a misspelt damage type is
    // reported even when the character is absent.
    const int kind = parseDamageType(kindName);
    if (kind < 0)
        return list.setError("Unknown damage type \"%s\" in hurtCharacter command.", kindName);
    if (list.checkOnly() || actor == ACTOR_NOT_PRESENT) return 1;
    static_cast<CCharacter*>(actor)->inflictDamage(kind, amount);
    return 1;
}

// Reads a counter name: "( %[^ )] )%n" or "( %[^,)]%n" with a 31-character limit.
int counterName(CEventList& list, const char* name) {
    // The scans accept up to 99 characters so that an overlong name arrives here whole and gets a
    // message of its own instead of being cut. 31 characters pass, 32 fail.
    if (std::strlen(name) > size_t(MAX_COUNTER_NAME))
        return list.setError("Counter name \"%s\" is too long, (max %d chars)", name,
                             MAX_COUNTER_NAME);
    return 1;
}

int cmdIncCounter(CEventList& list, const char* args) {
    char name[ARGUMENT_SIZE];
    int used = -1;
    // The name ends at the first blank, and after it a closing parenthesis has to follow. "( kills
    // )" is read as "kills"; "(my kills)" is a parsing error.
    if (std::sscanf(args, "( %99[^ )] )%n", name, &used) < 1 || !reached(used, 5))
        return list.setError("Error parsing incCounter arguments");
    if (!finish(list, args + used)) return 0;
    if (!counterName(list, name)) return 0;
    // The new value is the stored one plus one. The name has passed counterName by now, so no
    // overlong name reaches the list.
    if (!list.checkOnly()) list.setCounter(name, list.getCounter(name) + 1);
    return 1;
}

int cmdKillCharacter(CEventList& list, const char* args) {
    char name[ARGUMENT_SIZE], kindName[ARGUMENT_SIZE];
    float x = 0.0f, y = 0.0f, z = 0.0f, angle = 0.0f;
    int used = -1;
    bool point = true, hasAngle = true;
    // The three forms are tried from the longest to the shortest: names with point and angle,
    // names with point, names alone. The order matters because the last format takes everything up
    // to ")" as the kind and would swallow the numbers. A later scan overwrites whatever a failed
    // one left in the two names.
    if (std::sscanf(args, " ( %99[^,], %99[^,], %f , %f , %f , %f)%n", name, kindName, &x, &y, &z,
                    &angle, &used) < 6 ||
        !reached(used, 0)) {
        hasAngle = false;
        used = -1;
        if (std::sscanf(args, " ( %99[^,], %99[^,], %f , %f , %f )%n", name, kindName, &x, &y, &z,
                        &used) < 5 ||
            !reached(used, 0)) {
            point = false;
            used = -1;
            // A wrong count of numbers can still match this form: "(bob, fall, 1, 2)" gives the
            // kind "fall, 1, 2", which is then reported as an unknown death type and not as a
            // syntax error.
            if (std::sscanf(args, " ( %99[^,], %99[^)])%n", name, kindName, &used) < 2 ||
                !reached(used, 0))
                return list.setError("Syntax error in killCharacter() parms");
        }
    }
    if (!finish(list, args + used)) return 0;
    trimEnd(name);
    trim(kindName);
    CMorvexActor* actor = actorOf(name, &gTypeCCharacter);
    if (!actor) return 0;
    const int kind = parseDeathType(kindName);
    if (kind < 0)
        return list.setError("Unknown death type \"%s\" in killCharacter command.", kindName);
    if (list.checkOnly() || actor == ACTOR_NOT_PRESENT) return 1;
    const CVector direction(x, y, z);
    // The angle is written in degrees and passed in radians: 90 becomes about 1.5708. Without an
    // angle -1 is passed, and without a point the direction is null, so "(bob, fall)" calls kill
    // with null and -1.
    const float force = hasAngle ? float(angle * DEGREES_TO_RADIANS) : -1.0f;
    static_cast<CCharacter*>(actor)->kill(kind, point ? &direction : nullptr, force);
    return 1;
}

int cmdKillHero(CEventList& list, const char* args) {
    // Stands before the scan, so with a nonzero role the command is refused in check-only mode
    // too, whatever its arguments.
    if (gNetGame.role != 0) return list.setError("Can't use killHero command in multi-player");
    char kindName[ARGUMENT_SIZE];
    int used = -1;
    if (std::sscanf(args, " ( %99[^)])%n", kindName, &used) < 1 || !reached(used, 2))
        return list.setError("Syntax error in killHero() parms");
    if (!finish(list, args + used)) return 0;
    trim(kindName);
    const int kind = parseDeathType(kindName);
    if (kind < 0) return list.setError("Unknown death type \"%s\" in killHero command.", kindName);
    // Having no local hero is not an error. The same holds below for a hero that is not a
    // CCharacter: the cast gives null and nothing happens.
    if (list.checkOnly() || gLocalHeroIndex < 0 || !gLocalHero) return 1;
    if (CMorvexActor* hero = actorCast(gLocalHero, gTypeCCharacter.hash))
        static_cast<CCharacter*>(hero)->kill(kind, nullptr, -1.0f);
    return 1;
}

// Reads "name" and optionally ", value" of a sound command up to its ")"; p ends past ")".
int cmdKillSfx(CEventList& list, const char* args) {
    char name[ARGUMENT_SIZE];
    int used = -1;
    // The closing parenthesis is left out of this format because an optional ",seconds" may come
    // first. "(hum)" kills the sound at once; "(hum, 2)" fades it to volume 0 over 2 seconds.
    if (std::sscanf(args, "(%99[^,)]%n", name, &used) < 1 || !reached(used, 3))
        return list.setError("Error parsing killSfx parms");
    const char* p = args + used;
    float seconds = 0.0f;
    if (*p == ',') {
        used = -1;
        if (std::sscanf(p, ",%f%n", &seconds, &used) < 1 || !reached(used, 3))
            return list.setError("Error parsing killSfx parms");
        p += used;
    }
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p != ')') return list.setError("Can't find matching ) in killSfx command");
    if (!finish(list, p + 1)) return 0;
    if (list.checkOnly()) return 1;
    trim(name);
    if (SfxHandle handle = list.getSfxHandle(name)) {
        if (seconds <= 0.0f)
            killSfx(handle);
        else
            fadeSfx(handle, 0.0f, seconds, 1);
    }
    // Runs whether or not the name had a handle, so the list's sounds are purged after an unknown
    // name as well.
    list.purgeSounds();
    return 1;
}

int cmdLightning(CEventList& list, const char* args) {
    int used = -1;
    // The format has no conversion that sscanf counts, so its return value cannot tell a match
    // from a mismatch. Only used shows whether the ")" was reached.
    std::sscanf(args, "( )%n", &used);
    if (!reached(used, 2)) return list.setError("Error parsing lightning command");
    if (!finish(list, args + used)) return 0;
    if (!list.checkOnly()) gWeather.lightningStrike(0.1f, 1);
    return 1;
}

int cmdPlaySfx(CEventList& list, const char* args) {
    // handleName starts empty and stays so when the command has no second argument; the test at
    // the end relies on this to store nothing.
    char sound[ARGUMENT_SIZE], handleName[ARGUMENT_SIZE] = "";
    int used = -1;
    if (std::sscanf(args, "(%99[^,)]%n", sound, &used) < 1 || !reached(used, 3))
        return list.setError("Error parsing playSfx parms");
    const char* p = args + used;
    if (*p == ',') {
        used = -1;
        if (std::sscanf(p, ",%99[^)]%n", handleName, &used) < 1 || !reached(used, 3))
            return list.setError("Error parsing playSfx parms");
        p += used;
        trim(handleName);
        // 19 characters are the most a handle name may have. The test runs before the check-only
        // return, so checking a list reports it.
        if (std::strlen(handleName) > size_t(MAX_SFX_HANDLE_NAME))
            return list.setError("handle name %s is too long, max %d chars", handleName,
                                 MAX_SFX_HANDLE_NAME);
    }
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p != ')') return list.setError("Can't find matching ) in playSfx command");
    if (!finish(list, p + 1)) return 0;
    if (list.checkOnly()) return 1;
    trim(sound);
    SfxHandle handle = 0;
    // Any sound whose name begins with "cue" in any case, such as "Cue_intro", goes to the cue
    // channel. The length test comes first because the string is built from exactly three
    // characters and would read past the end of a shorter name.
    if (std::strlen(sound) >= 3 && equalFolded(std::string(sound, 3).c_str(), "cue")) {
        // With the cue channel off the command succeeds without playing, and the handle name, if
        // one was given, is not stored.
        if (!isSfxChannelEnabled(CUE_CHANNEL)) return 1;
        // The channel is set between push and pop so that the choice covers this sound and is not
        // left in force for later ones. Keep the pair around the play call on every path.
        pushSfxOptions();
        setNextSfxChannel(CUE_CHANNEL);
        handle = gSound.playNonSpatial(&list, sound);
        popSfxOptions();
    } else {
        handle = gSound.playNonSpatial(&list, sound);
    }
    // A handle of 0 is stored too. cmdFadeSfx and cmdKillSfx both test for 0 before they use a
    // handle.
    if (handleName[0]) list.setSfxHandle(handleName, handle);
    return 1;
}

int cmdSetCameraAmbient(CEventList& list, const char* args) {
    char name[ARGUMENT_SIZE];
    float level = 0.0f;
    int used = -1;
    if (std::sscanf(args, "(%99[^,], %f)%n", name, &level, &used) < 2 || !reached(used, 3))
        return list.setError("Error parsing setCameraAmbient parms");
    if (!finish(list, args + used)) return 0;
    // Trimming the ends leaves inner blanks alone, so a camera name with blanks can be given here,
    // unlike in switchCamera, whose scan stops at the first blank.
    trim(name);
    const int32_t camera = gSet.findCamera(name);
    if (camera < 0) return list.setError("Camera \"%s\" does not exist.", name);
    if (!ambientLevelOk(list, level)) return 0;
    if (!list.checkOnly()) gSet.setCameraAmbient(camera, level * 0.01f);
    return 1;
}

int cmdSetCounter(CEventList& list, const char* args) {
    char name[ARGUMENT_SIZE];
    int used = -1;
    if (std::sscanf(args, "( %99[^,)]%n", name, &used) < 1 || !reached(used, 5))
        return list.setError("Error parsing setCounter arguments");
    const char* p = args + used;
    // The value is optional and defaults to 0, so "(kills)" resets the counter and "(kills, 5)"
    // sets it to 5.
    int value = 0;
    if (*p == ',') {
        used = -1;
        if (std::sscanf(p, ",%d%n", &value, &used) < 1 || !reached(used, 1))
            return list.setError("Error parsing setCounter value argument");
        p += used;
    }
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p != ')') return list.setError("Error parsing setCounter arguments");
    if (!finish(list, p + 1)) return 0;
    trim(name);
    if (!counterName(list, name)) return 0;
    if (!list.checkOnly()) list.setCounter(name, value);
    return 1;
}

int cmdSetGroupAmbient(CEventList& list, const char* args) {
    int tag = 0;
    float level = 0.0f;
    int used = -1;
    if (std::sscanf(args, "(%d, %f)%n", &tag, &level, &used) < 2 || !reached(used, 3))
        return list.setError("Error parsing setGroupAmbient parms");
    if (!finish(list, args + used)) return 0;
    if (!ambientLevelOk(list, level)) return 0;
    // The tag is passed on unchecked, so a tag that no camera carries is not reported by this
    // command.
    if (!list.checkOnly()) gSet.setCameraAmbientByTag(tag, level * 0.01f);
    return 1;
}

int cmdSetLightFilterFrame(CEventList& list, const char* args) {
    char name[ARGUMENT_SIZE];
    int frame = 0, used = -1;
    if (std::sscanf(args, "( %99[^ ,] , %d )%n", name, &frame, &used) < 2 || !reached(used, 0))
        return list.setError("Error parsing setLightFilterFrame parms");
    if (!finish(list, args + used)) return 0;
    C3DSLight* light;
    CMorvexLight* render;
    if (!findSetLight(list, name, light, render)) return 0;
    // Frames count from 0: a light with 3 filters takes 0, 1 and 2. A light with none refuses
    // every frame, which also keeps filterless lights away from the call below.
    if (frame < 0 || frame >= light->filterCount)
        return list.setError("Invalid filter frame, %s has %d filters", name, light->filterCount);
    if (list.checkOnly()) return 1;
    if (!render)
        GTFO("Can't find CMorvexLight for light %s in setLightFilterFrame meta-command", name);
    light->setFilterFrame(frame, render);
    return 1;
}

int cmdSetLeverState(CEventList& list, const char* args) {
    char name[ARGUMENT_SIZE], condition[ARGUMENT_SIZE];
    int used = -1;
    // The condition runs to the first ")", so it may contain commas but no parentheses; text after
    // that ")" is refused by finish.
    if (std::sscanf(args, "(%99[^,], %99[^)])%n", name, condition, &used) < 2 || !reached(used, 5))
        return list.setError("Error parsing setLeverState command parms");
    if (!finish(list, args + used)) return 0;
    trim(name);
    trim(condition);
    CMorvexActor* actor = actorOf(name, &gTypeCLever);
    if (!actor) return 0;
    // The condition's syntax is checked in check-only mode or when the lever is absent. With a
    // lever at hand a run goes straight to testCondition.
    if (list.checkOnly() || actor == ACTOR_NOT_PRESENT) {
        // The text is passed through "%s" so that a percent sign in it is not taken for a format.
        if (const char* error = list.checkCondition(condition))
            return list.setError("%s", std::string(error).c_str());
        return 1;
    }
    // The lever is given 1 when the condition holds and 0 when it does not, never a value between.
    static_cast<CLever*>(actor)->setValue(list.testCondition(condition) ? 1.0f : 0.0f);
    return 1;
}

// setModelState and slamModelToMotion: the character and the name.
int characterAndName(CEventList& list, const char* args, const char* parseError,
                     CMorvexActor*& actor, char* name, const char** rest) {
    // The scan can write 100 bytes to name as well, terminator included, so callers must pass a
    // buffer of at least ARGUMENT_SIZE.
    char who[ARGUMENT_SIZE];
    int used = -1;
    if (std::sscanf(args, "(%99[^,], %99[^)])%n", who, name, &used) < 2 || !reached(used, 5))
        return list.setError("%s", parseError);
    *rest = args + used;
    if (!finish(list, *rest)) return 0;
    trim(who);
    trim(name);
    actor = actorOf(who, &gTypeCCharacter);
    // ACTOR_NOT_PRESENT also counts as success here. Callers must test for it before they cast the
    // actor and use its model.
    return actor ? 1 : 0;
}

int cmdSetModelState(CEventList& list, const char* args) {
    CMorvexActor* actor = nullptr;
    char state[ARGUMENT_SIZE];
    const char* rest;
    if (!characterAndName(list, args, "Error parsing setModelState command parms", actor, state,
                          &rest))
        return 0;
    // Without the character there is no model to search, so the state's name goes unchecked.
    if (actor == ACTOR_NOT_PRESENT) return 1;
    CCharacter* character = static_cast<CCharacter*>(actor);
    CMotionController* controller = &character->modelInstance;
    // A controller without a motion list gives -1 and ends in the same error as a state the list
    // does not have.
    const int32_t index =
        controller->getMotionList() ? controller->getMotionList()->findState(state, 0) : -1;
    if (index < 0)
        return list.setError("Model %s does not have state %s",
                             character->modelInstance.getModelName(), state);
    if (!list.checkOnly()) controller->setDesiredState(index, 1);
    return 1;
}

int cmdSlamModelToMotion(CEventList& list, const char* args) {
    CMorvexActor* actor = nullptr;
    char motion[ARGUMENT_SIZE];
    const char* rest;
    if (!characterAndName(list, args, "Error parsing slamModelToMotion command parms", actor,
                          motion, &rest))
        return 0;
    if (actor == ACTOR_NOT_PRESENT) return 1;
    CCharacter* character = static_cast<CCharacter*>(actor);
    CMotionController* controller = &character->modelInstance;
    const int32_t index =
        controller->getMotionList() ? controller->getMotionList()->findMotion(motion, 0) : -1;
    if (index < 0)
        return list.setError("Model %s does not have motion %s",
                             character->modelInstance.getModelName(), motion);
    if (list.checkOnly()) return 1;
    // The motion is set first because the next line reads the state from the current motion. In
    // the other order the controller would be asked for the state of the motion it is leaving.
    controller->setMotion(index, 0.0f);
    controller->setDesiredState(controller->getCurrentMotion()->state, 1);
    return 1;
}

int cmdSetTimer(CEventList& list, const char* args) {
    char name[ARGUMENT_SIZE];
    float seconds = 0.0f;
    int used = -1;
    if (std::sscanf(args, "(%99[^,], %f)%n", name, &seconds, &used) < 2 || !reached(used, 3))
        return list.setError("Error parsing setTimer command parms");
    if (!finish(list, args + used)) return 0;
    trim(name);
    // A name of 31 characters passes and one of 32 fails; the wider scan buffer lets the whole
    // name appear in the message.
    if (std::strlen(name) > size_t(MAX_TIMER_NAME))
        return list.setError("Timer name \"%s\" is too long, (max %d chars)", name, MAX_TIMER_NAME);
    // A duration that is not a finite number (nan, inf, 1e39 read as inf) would never run out and
    // would save a timer line that no load takes.
    if (!std::isfinite(seconds) || seconds < 0.0f) return list.setError("Invalid timer duration");
    if (!list.checkOnly()) list.setTimerEvent(name, seconds);
    return 1;
}

int cmdSetWeather(CEventList& list, const char* args) {
    char word[ARGUMENT_SIZE];
    int used = -1;
    if (std::sscanf(args, "(%99[^)])%n", word, &used) < 1 || !reached(used, 3))
        return list.setError("Error parsing setWeather command parms");
    if (!finish(list, args + used)) return 0;
    trim(word);
    // Stays -1 unless the whole word matches one of the three names, so "Rain" gives 1 while
    // "rainy" is refused.
    int type = -1;
    if (equalFolded(word, "none")) type = 0;
    if (equalFolded(word, "rain")) type = 1;
    if (equalFolded(word, "snow")) type = 2;
    if (type < 0) return list.setError("Invalid weather type: %s", word);
    if (!list.checkOnly()) gWeather.setType(type);
    return 1;
}

int cmdShakeScreen(CEventList& list, const char* args) {
    float amplitude = 0, attack = 0, sustain = 0, decay = 0;
    int used = -1;
    // All four numbers are required, in the order amplitude, attack, sustain, decay; there are no
    // defaults as in switchCamera.
    if (std::sscanf(args, "( %f, %f, %f, %f )%n", &amplitude, &attack, &sustain, &decay, &used) <
            4 ||
        !reached(used, 5))
        return list.setError("Error parsing shakeScreen command parms");
    if (!finish(list, args + used)) return 0;
    if (!list.checkOnly()) gSet.shakeCamera(amplitude, attack, sustain, decay);
    return 1;
}

int cmdSwitchCamera(CEventList& list, const char* args) {
    char name[ARGUMENT_SIZE];
    int used = -1;
    if (std::sscanf(args, " ( %99[^ ,)]%n", name, &used) < 1 || !reached(used, 2))
        return list.setError("Syntax error in switchCamera() parms");
    const char* p = args + used;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    float seconds = DEFAULT_HOLD_SECONDS;
    if (*p == ',') {
        used = -1;
        if (std::sscanf(p, ",%f%n", &seconds, &used) < 1 || !reached(used, 2))
            return list.setError("Syntax error in switchCamera() parms");
        p += used;
    }
    // The camera is looked up before the closing parenthesis is tested, so with both wrong the
    // missing camera is the error reported.
    const int32_t camera = gSet.findCamera(name);
    if (camera < 0) return list.setError("Camera \"%s\" doesn't exist", name);
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p != ')') return list.setError("Missing ')' in switchCamera() statement");
    if (!finish(list, p + 1)) return 0;
    if (!list.checkOnly()) gSet.holdCamera(camera, seconds);
    return 1;
}

int cmdWarpTo(CEventList& list, const char* args) {
    static const char* const PARSE = "Error parsing warpTo command parms";
    char name[ARGUMENT_SIZE], where[ARGUMENT_SIZE];
    int used = -1;
    if (std::sscanf(args, "(%99[^,], %99[^)])%n", name, where, &used) < 2 || !reached(used, 5))
        return list.setError(PARSE);
    if (!finish(list, args + used)) return 0;
    trim(name);
    trimEnd(where);
    CMorvexActor* actor = actorOf(name, &gTypeCMorvexActor);
    if (!actor) return 0;
    // The angles start from the actor's own so that a form with fewer numbers keeps what it does
    // not name: "(crate, 10, 0, 5, 90)" moves crate to (10, 0, 5), sets angles.y to 90 and leaves
    // x and z as they were.
    CVector position = actor == ACTOR_NOT_PRESENT ? CVector(0, 0, 0) : actor->position();
    CVector angles = actor == ACTOR_NOT_PRESENT ? CVector(0, 0, 0) : actor->orient;
    const size_t length = std::strlen(where);
    float v[6];
    int n = -1;
    // The forms with six, four and three numbers are tried in turn, and each must use up the whole
    // text, or surplus numbers would be dropped silently. "1,2,3,4,5" fits none of them, fails as
    // a name too because of its commas, and ends as a parsing error.
    if (std::sscanf(where, "%f,%f,%f,%f,%f,%f%n", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &n) ==
            6 &&
        size_t(n) == length) {
        position = CVector(v[0], v[1], v[2]);
        // The last two numbers change places: "0,0,0,1,2,3" gives the angles (1, 3, 2). The sixth
        // number thus sets y, the same component that the four-number form sets.
        angles = CVector(v[3], v[5], v[4]); // pitch, bank, heading in the text
    } else if (n = -1, std::sscanf(where, "%f,%f,%f,%f%n", &v[0], &v[1], &v[2], &v[3], &n) == 4 &&
                           size_t(n) == length) {
        position = CVector(v[0], v[1], v[2]);
        angles.y = v[3];
    } else if (n = -1, std::sscanf(where, "%f,%f,%f%n", &v[0], &v[1], &v[2], &n) == 3 &&
                           size_t(n) == length) {
        position = CVector(v[0], v[1], v[2]);
    } else {
        char other[ARGUMENT_SIZE];
        n = -1;
        if (std::sscanf(where, " %99[^ ,()]%n", other, &n) < 1 || size_t(n) != length)
            return list.setError(PARSE);
        CMorvexActor* source = actorOf(other, &gTypeCMorvexActor);
        if (!source) return 0;
        // With the target actor absent there is nowhere to go, so the warp is skipped and counts
        // as done.
        if (source == ACTOR_NOT_PRESENT) return 1;
        position = source->position();
        angles = source->orient;
    }
    if (list.checkOnly() || actor == ACTOR_NOT_PRESENT) return 1;
    // A character lets go of both sides of a grab, its grabber and its victim, before it is moved.
    // Other actors skip this step.
    if (CMorvexActor* character = actorCast(actor, gTypeCCharacter.hash)) {
        static_cast<CCharacter*>(character)->releaseFromGrabber();
        static_cast<CCharacter*>(character)->releaseVictim();
    }
    actor->setPosition(position, angles);
    // The focus is still the same actor, but its position has jumped, so the change flag is raised
    // as if the focus had changed.
    if (gScript.focusActor == actor) gScript.focusChanged = 1;
    return 1;
}

// One row of the command table. run returns nonzero when the item is accepted and 0 after an
// error, in check-only mode as well as in a run.
struct SCommand {
    const char* name;
    int (*run)(CEventList& list, const char* args);
};

// The order of the rows does not matter: runEventCommand refuses a name that is followed by a
// letter or digit, so a name that begins another cannot match it by mistake. A new command needs
// its handler and a row here.
const SCommand COMMANDS[] = {
    {"advanceLightFilter", cmdAdvanceLightFilter},
    {"createExplosion", cmdCreateExplosion},
    {"deleteActor", cmdDeleteActor},
    {"displayBitmap", cmdDisplayBitmap},
    {"fadeAmbientSound", cmdFadeAmbientSound},
    {"fadeSfx", cmdFadeSfx},
    {"flagOn", cmdFlagOn},
    {"flagOff", cmdFlagOff},
    {"gameFlagOn", cmdGameFlagOn},
    {"gameFlagOff", cmdGameFlagOff},
    {"hurtCharacter", cmdHurtCharacter},
    {"incCounter", cmdIncCounter},
    {"killCharacter", cmdKillCharacter},
    {"killHero", cmdKillHero},
    {"killSfx", cmdKillSfx},
    {"lightning", cmdLightning},
    {"playSfx", cmdPlaySfx},
    {"setCameraAmbient", cmdSetCameraAmbient},
    {"setCounter", cmdSetCounter},
    {"setGroupAmbient", cmdSetGroupAmbient},
    {"setLightFilterFrame", cmdSetLightFilterFrame},
    {"setLeverState", cmdSetLeverState},
    {"setModelState", cmdSetModelState},
    {"setTimer", cmdSetTimer},
    {"setWeather", cmdSetWeather},
    {"shakeScreen", cmdShakeScreen},
    {"slamModelToMotion", cmdSlamModelToMotion},
    {"switchCamera", cmdSwitchCamera},
    {"warpTo", cmdWarpTo},
};

} // namespace

// Gives the code, or -1 for a name not in the table; "drown" is a death but no damage, so
// parseDamageType returns -1 for it.
int parseDeathType(const char* name) { return findKind(DEATH_KINDS, name); }
int parseDamageType(const char* name) { return findKind(DAMAGE_KINDS, name); }

int runEventCommand(CEventList& list, const char* item) {
    for (const SCommand& command : COMMANDS) {
        const size_t length = std::strlen(command.name);
        // Guards the next line, which copies length characters from item and would read past the
        // end of a shorter one.
        if (std::strlen(item) < length) continue;
        if (!equalFolded(std::string(item, length).c_str(), command.name)) continue;
        // The name has to end here: "flagOnce(a)" begins with "flagOn" but goes on with a letter,
        // so it is not taken for that command.
        if (std::isalnum(static_cast<unsigned char>(item[length]))) continue;
        const char* args = item + length;
        while (std::isspace(static_cast<unsigned char>(*args))) ++args;
        // Has to be set before the handler runs, since reached adds it to each count. For
        // "setTimer (a, 5)" it is 9: 8 for the name and 1 for the blank.
        sArgumentsOffset = int(args - item);
        return command.run(list, args);
    }
    // Reached when no row matches. An item with a leading blank ends here too, because names are
    // compared from its very first character.
    return list.setError("Unknown meta-function starting at %s", item);
}
