// scriptstate.cpp - the script's block in saved games: version 6 text, a comment line before each
// value; older versions read by their rules; the statement checksum that tells a changed script.
//
// Forms of ours where the block has no rule: a message's double quotes are saved as single
// quotes (the block has no escape); a message over 1023 characters, an actor name over 199, a
// call depth outside 0 to 8 or a value line that does not parse stops the load with a text
// naming it, and so does a letterbox position that is not a finite number; an instruction
// pointer or call-stack entry outside the statements now loaded ends the script, as "end" does,
// and an ended script is saved with the instruction pointer past its last statement, so that it
// stays ended.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "actors/actorutil.h"
#include "actors/mission.h"
#include "actors/script.h"
#include "foundation/gtfo.h"
#include "game/game.h"
#include "skeletal/character.h"
#include "ui/edtools.h"

namespace {

constexpr int STATE_LINE_SIZE = 4096;

// One whole line without its line end; fatal at the end of the file.
std::string readLine(std::FILE* file, const char* what) {
    std::string line;
    for (;;) {
        const int c = std::fgetc(file);
        if (c == EOF) {
            if (line.empty()) GTFO("CScript::loadState - the block ends before %s", what);
            break;
        }
        if (c == '\n') break;
        if (c != '\r' && line.size() < STATE_LINE_SIZE) line += static_cast<char>(c);
    }
    return line;
}

// A comment line, then the value line.
std::string readValue(std::FILE* file, const char* what) {
    readLine(file, what);
    return readLine(file, what);
}

// A number read by the scanf form "<conversion> %c": the whole line, blanks after it allowed.
template <typename T>
T readNumber(std::FILE* file, const char* what, const char* format) {
    const std::string line = readValue(file, what);
    T value{};
    char extra = 0;
    if (std::sscanf(line.c_str(), format, &value, &extra) != 1)
        GTFO("CScript::loadState - error parsing %s", what);
    return value;
}

int32_t readInt(std::FILE* file, const char* what) { return readNumber<int>(file, what, "%d %c"); }
float readFloat(std::FILE* file, const char* what) {
    return readNumber<float>(file, what, "%f %c");
}
// A float that its users clamp and convert to whole pixels: "nan" and the infinities are refused.
float readFiniteFloat(std::FILE* file, const char* what) {
    const float value = readFloat(file, what);
    if (!std::isfinite(value)) GTFO("CScript::loadState - %s is not a finite number", what);
    return value;
}

// The text between the first two double quotes of the line, at most limit characters.
std::string quoted(const std::string& line, size_t limit, const char* what) {
    const size_t open = line.find('"');
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos) GTFO("CScript::loadState - error parsing %s", what);
    if (close - open - 1 > limit)
        GTFO("CScript::loadState - %s longer than %d characters", what, static_cast<int>(limit));
    return line.substr(open + 1, close - open - 1);
}

CMorvexActor* readActor(std::FILE* file, const char* what) {
    const std::string name = quoted(readValue(file, what), SCRIPT_ACTOR_NAME_SIZE - 1, what);
    if (name == "(none)") return nullptr;
    return gSit->findActor(name.c_str());
}

const char* actorName(CMorvexActor* actor) { return actor ? actor->name : "(none)"; }

} // namespace

uint32_t CScript::checksum() const {
    uint32_t crc = 0;
    for (const SScriptStatement& s : statements) crcAddBytes(crc, s.text.data(), s.text.size());
    return crc;
}

void CScript::saveState(std::FILE* file) {
    std::string message = currentMessage;
    for (char& c : message)
        if (c == '"') c = '\'';
    std::fprintf(file, "// CScript version\n%d\n", SCRIPT_STATE_VERSION);
    std::fprintf(file, "// gGame->letterboxMode\n%d\n", gGame->letterboxMode);
    std::fprintf(file, "// gGame->allowDamageFlag\n%d\n", gGame->allowDamageFlag);
    std::fprintf(file, "// gGame->allowEnemyAttackFlag\n%d\n", gGame->allowEnemyAttackFlag);
    std::fprintf(file, "// letterBoxBlackT\n%g\n",
                 static_cast<double>(gScriptShared.letterboxPosition));
    // An ended script writes the place past its last statement, which a load takes as the end.
    std::fprintf(file, "// nextCmd\n%d\n", ended ? statementCount() : nextCmd);
    std::fprintf(file, "// currentMessage\n\"%s\"\n", message.c_str());
    std::fprintf(file, "// cmdTimer\n%g\n", static_cast<double>(cmdTimer));
    std::fprintf(file, "// dialogWavTime\n%g\n", static_cast<double>(dialogWavTime));
    std::fprintf(file, "// whoIsSpeaking\n\"%s\"\n", actorName(whoIsSpeaking));
    std::fprintf(file, "// focusActor\n\"%s\"\n", actorName(focusActor));
    std::fprintf(file, "// focusActorLocked\n%d\n", focusLocked);
    const int depth = ended ? 0 : callDepth; // a load empties an ended script's stack
    std::fprintf(file, "// callStack count, list\n%d\n", depth);
    for (int i = 0; i < depth; ++i) std::fprintf(file, "%d\n", callStack[i]);
    std::fprintf(file, "// CRC\n%u\n", checksum());
}

void CScript::loadState(std::FILE* file) {
    const int version = readInt(file, "the version");
    if (version > SCRIPT_STATE_VERSION)
        GTFO("CScript::loadState - file version is newer than .EXE");
    gGame->letterboxMode = readInt(file, "the letterbox mode");
    if (version >= 2) gGame->allowDamageFlag = readInt(file, "the allow-damage flag");
    if (version >= 3) gGame->allowEnemyAttackFlag = readInt(file, "the allow-enemy-attack flag");
    gScriptShared.letterboxPosition = readFiniteFloat(file, "the letterbox position");
    nextCmd = readInt(file, "the instruction pointer");
    const std::string message =
        quoted(readValue(file, "the message"), SCRIPT_MESSAGE_SIZE - 1, "the message");
    std::memcpy(currentMessage, message.c_str(), message.size() + 1);
    cmdTimer = readFloat(file, "the command timer");
    dialogWavTime = readFloat(file, "the speech time");
    CMorvexActor* speaker = readActor(file, "the speaker");
    whoIsSpeaking = static_cast<CCharacter*>(actorCast(speaker, gTypeCCharacter.hash));
    focusActor = readActor(file, "the focus actor");
    if (version >= 5) focusLocked = readInt(file, "the focus lock");
    if (version >= 4) {
        const int depth = readInt(file, "the call depth");
        if (depth < 0 || depth > SCRIPT_CALL_DEPTH)
            GTFO("CScript::loadState - call depth %d outside 0 to %d", depth, SCRIPT_CALL_DEPTH);
        callDepth = depth;
        for (int i = 0; i < depth; ++i) {
            const std::string line = readLine(file, "a call stack entry");
            if (std::sscanf(line.c_str(), "%d", &callStack[i]) != 1)
                GTFO("CScript::loadState - error parsing a call stack entry");
        }
    }
    if (version >= 6) {
        const std::string line = readValue(file, "the checksum");
        unsigned stored = 0;
        if (std::sscanf(line.c_str(), "%u", &stored) != 1)
            GTFO("CScript::loadState - error parsing the checksum");
        if (stored != checksum())
            gEdTools->warning("The script you were using when this game was\nsaved is different "
                              "from the script currently\nin use.  There may be problems running "
                              "the script.");
    }
    bool outside = nextCmd < 0 || nextCmd >= statementCount();
    for (int i = 0; i < callDepth; ++i)
        if (callStack[i] < 0 || callStack[i] >= statementCount()) outside = true;
    if (outside) {
        ended = 1;
        nextCmd = 0;
        callDepth = 0;
    }
}
