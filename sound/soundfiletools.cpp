// soundfiletools.cpp - the test play of a sample, the check of the sound folder and the MP3
// length tool.
#include "sound/soundfiletools.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/safesave.h"
#include "foundation/strutil.h"
#include "foundation/sysservices.h"
#include "sound/mp3decoder.h"
#include "sound/sample.h"
#include "sound/samplefile.h"
#include "sound/sfx.h"
#include "sound/sound3d.h"
#include "sound/sounderror.h"
#include "sound/soundoutput.h"
#include "ui/edtools.h"
#include "ui/edkeys.h"
#include "ui/filelist.h"
#include "ui/picklist.h"
#include "ui/strlist.h"

namespace {

constexpr int TEST_MESSAGE_SIZE = 512;
constexpr double TEST_POLL_SECONDS = 0.05;
constexpr double HOST_BUFFER_SECONDS = 0.1; // what the host buffers behind a device's ring
constexpr float TEST_FREQUENCY = 10.0f;     // ten times faster than normal
constexpr double TEST_DISTANCE = 20.0;
constexpr int ENTRY_SIZE = 2 * MAX_PATH_SIZE + 64;
constexpr int DECODE_BATCH = 512; // samples per decoder read

char sTestMessage[TEST_MESSAGE_SIZE];

bool escapeHeld() { return gKeyboard->isDown(eScanEscape) != 0; }

// "sound\<name>" with the name's extension replaced (null: kept).
void soundPath(char* out, const char* name, const char* extension) {
    joinPath(out, SOUND_FOLDER, name);
    if (extension) changeExtension(out, extension);
}

// The name with its extension replaced, in the sound folder's own terms (no folder).
void sideName(char* out, const char* name, const char* extension) {
    copyString(out, MAX_PATH_SIZE, name);
    changeExtension(out, extension);
}

// The next piece of the bytes from `at` as fgets would read it into a buffer of SFX_LINE_PIECE:
// through the next line end, or SFX_LINE_PIECE - 1 bytes, whichever comes first. NUL bytes are
// kept. Moves `at` past it.
std::string nextSfxPiece(const std::string& bytes, size_t& at) {
    const size_t most = std::min(bytes.size() - at, size_t(SFX_LINE_PIECE - 1));
    const size_t newline = bytes.find('\n', at);
    const size_t length =
        newline != std::string::npos && newline - at < most ? newline - at + 1 : most;
    std::string piece = bytes.substr(at, length);
    at += length;
    return piece;
}

// The line ends of a piece cut off; true when the piece ended its line.
bool cutLineEnd(std::string& piece) {
    const bool ended = !piece.empty() && piece.back() == '\n';
    if (ended) piece.pop_back();
    if (!piece.empty() && piece.back() == '\r') piece.pop_back();
    return ended;
}

// True when the line, its comment cut and trimmed, sets the length: its first five characters
// are those of "length", ignoring case.
bool isLengthLine(const char* line) {
    char copy[SFX_LINE_PIECE];
    copyString(copy, sizeof copy, line);
    trimSfxLine(copy);
    char head[6];
    copyStringN(head, sizeof head, copy, 5);
    return std::strlen(head) == 5 && equalFolded(head, "lengt");
}

// One pass over the sound folder's files matching the pattern, in a progress window headed by
// `title`, stopping while Escape is held.
template <typename Check>
void checkFiles(const char* pattern, const char* title, Check check) {
    CStrList names;
    addFileNames(&names, SOUND_FOLDER, pattern);
    gEdTools->openPercentageWindow(title);
    const int count = names.getCount();
    for (int i = 0; i < count && !escapeHeld(); ++i) {
        gEdTools->updatePercentageWindow(float(i), float(count));
        check(names.get(i));
    }
    gEdTools->closeWindow();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The test play
// ---------------------------------------------------------------------------------------------

const char* testPlaySample(const char* name) {
    // 1. The sample's description.
    SampleInfo info;
    copyString(info.name, sizeof info.name, name);
    if (!getSampleInfo(&info)) {
        std::snprintf(sTestMessage, sizeof sTestMessage, "Can't get sample info for %s", name);
        return sTestMessage;
    }
    if (info.length < 1) {
        std::snprintf(sTestMessage, sizeof sTestMessage, "Sample %s has unknown or invalid length",
                      name);
        return sTestMessage;
    }
    // 2. Twenty units in front of a listener at the origin, ten times faster than normal.
    setListenerPos(0.0, 0.0, 0.0);
    setListenerOrient(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0);
    pushSfxOptions();
    setNextSfxPos(0.0, 0.0, TEST_DISTANCE);
    setNextSfxFreq(TEST_FREQUENCY);
    const SfxHandle handle = startSfx(name);
    popSfxOptions();
    if (!handle) {
        std::snprintf(sTestMessage, sizeof sTestMessage, "Error playing %s", name);
        return sTestMessage;
    }
    // 3. Until it ends, its position goes back (it wrapped), or Escape is held. A sound that
    //    plays on is killed, so that a looping sample does not play on after its test.
    double previous = getSfxPlaybackPos(handle, SFX_POS_FRAMES);
    const char* result = nullptr;
    while (previous >= 0.0 && isSfxPlaying(handle)) {
        if (escapeHeld()) {
            copyString(sTestMessage, sizeof sTestMessage, "Canceled");
            result = sTestMessage;
            break;
        }
        const double position = getSfxPlaybackPos(handle, SFX_POS_FRAMES);
        if (position < previous) break;
        previous = position;
        sleepSeconds(TEST_POLL_SECONDS);
    }
    // 4. The mixer's position runs ahead of what is heard by the output's ring: a device that
    //    mixes in software still plays up to its latency of mixed sound, and the host's buffer
    //    behind it. The sound is heard whole before it is killed and before output may stop.
    if (!result && !isHwSoundMixingActive()) {
        const int polls = int(
            std::ceil((double(getMaxSwSoundLatency()) + HOST_BUFFER_SECONDS) / TEST_POLL_SECONDS));
        for (int i = 0; i < polls && !result; ++i) {
            if (escapeHeld()) {
                copyString(sTestMessage, sizeof sTestMessage, "Canceled");
                result = sTestMessage;
            }
            sleepSeconds(TEST_POLL_SECONDS);
        }
    }
    killSfx(handle);
    return result;
}

// ---------------------------------------------------------------------------------------------
// The check of the sound folder
// ---------------------------------------------------------------------------------------------

void findOrphanedSfxFiles() {
    // 0. Nothing to check: said so, instead of a finding of no problems.
    {
        CStrList names;
        for (const char* pattern : {"*.sfx", "*.mp3", "*.wav"})
            addFileNames(&names, SOUND_FOLDER, pattern);
        if (names.getCount() == 0) {
            gEdTools->message("No sound files to check: the folder %s holds no .sfx, .mp3 or "
                              ".wav file",
                              SOUND_FOLDER);
            return;
        }
    }
    CPickList problems;
    char entry[ENTRY_SIZE];
    // 1. Definitions without a sound.
    gEdTools->showStatus("Searching for orphaned sfx files");
    {
        CStrList names;
        addFileNames(&names, SOUND_FOLDER, "*.sfx");
        for (int i = 0; i < names.getCount() && !escapeHeld(); ++i) {
            char mp3[MAX_PATH_SIZE], wav[MAX_PATH_SIZE];
            sideName(mp3, names.get(i), "mp3");
            sideName(wav, names.get(i), "wav");
            if (getFileSize(SOUND_FOLDER, mp3) <= 0 && getFileSize(SOUND_FOLDER, wav) <= 0) {
                std::snprintf(entry, sizeof entry, "Orphaned sfx file %s", names.get(i));
                problems.add(entry);
            }
        }
    }
    // 2. Output for the test plays.
    soundStart();
    if (!soundActive()) {
        gEdTools->error("Can't start sound output to test sounds");
        return;
    }
    // 3. MP3 files: their definitions, then a test play.
    checkFiles("*.mp3", "Testing MP3 files...", [&](const char* name) {
        SFileInfo sound;
        soundPath(sound.name, name, nullptr);
        if (!fileExists(&sound)) {
            std::snprintf(entry, sizeof entry, "Can't get file info for %s", sound.name);
            problems.add(entry);
            return;
        }
        char wav[MAX_PATH_SIZE];
        sideName(wav, name, "wav");
        if (getFileSize(SOUND_FOLDER, wav) >= 0) {
            char both[MAX_PATH_SIZE];
            soundPath(both, name, "");
            std::snprintf(entry, sizeof entry, "%s found in both wav and mp3 format", both);
            problems.add(entry);
        }
        SFileInfo definition;
        soundPath(definition.name, name, "sfx");
        const char* text = nullptr;
        if (!fileExists(&definition)) {
            std::snprintf(entry, sizeof entry, "No sfx file for %s", sound.name);
            text = entry;
        } else if (definition.time < sound.time) {
            std::snprintf(entry, sizeof entry, "%s older than %s", definition.name, sound.name);
            text = entry;
        } else {
            text = testPlaySample(name);
        }
        if (text) problems.add(text);
    });
    // 4. WAV files: a test play each.
    checkFiles("*.wav", "Testing WAV files...", [&](const char* name) {
        if (const char* text = testPlaySample(name)) problems.add(text);
    });
    // 5. The findings.
    soundStop();
    gKeyboard->wasPressed(eScanEscape);
    if (problems.getCount() > 0)
        problems.run("Possible sound file problems", 0, 0);
    else
        gEdTools->message("No sound file problems found");
}

// ---------------------------------------------------------------------------------------------
// The MP3 length tool
// ---------------------------------------------------------------------------------------------

void storeMp3LengthInSfx(const char* path) {
    // 1. The MP3, open, and a decoder.
    const int32_t size = getFileSize(nullptr, path);
    if (size <= 0) GTFO("Can't open %s", path);
    std::FILE* file = openInDir(nullptr, path, "rb");
    if (!file) GTFO("Can't open %s", path);
    CMP3Decoder* decoder = new (std::nothrow) CMP3Decoder;
    if (!decoder) GTFO("Out of memory!");
    // 2. Every frame decoded and counted, in batches of 512 samples. A stream without a frame
    //    header or without a frame has no length to store.
    int64_t frames = 0;
    if (decoder->attach(file, size, path)) {
        static int16_t batch[DECODE_BATCH];
        const int32_t wanted = DECODE_BATCH / decoder->channels;
        for (int32_t got = wanted; got == wanted;) {
            got = decoder->read(batch, wanted);
            frames += got;
        }
    }
    delete decoder;
    if (frames <= 0 || frames > INT32_MAX) {
        logSoundError("storeMp3LengthInSfx - no MPEG audio frames in %s\n", path);
        return;
    }
    // 3. to 5. The definition beside it.
    char sfxPath[MAX_PATH_SIZE];
    copyString(sfxPath, sizeof sfxPath, path);
    changeExtension(sfxPath, "sfx");
    setSfxLengthLine(sfxPath, int32_t(frames));
}

void setSfxLengthLine(const char* sfxPath, int32_t frames) {
    // 3. The lines, and the one that sets the length. A missing file has none. The bytes are
    //    read whole and cut as the definition reader cuts them, so that a NUL byte inside a line
    //    cuts nothing here: such a line is reported and written back byte for byte.
    std::vector<std::string> lines;
    int lengthLine = -1;
    SFileInfo existing;
    copyString(existing.name, sizeof existing.name, sfxPath);
    if (getDiskFileInfo(&existing)) {
        std::FILE* in = DEBUG_FOPEN(sfxPath, "rb");
        if (!in) GTFO("Can't open %s", sfxPath);
        std::string bytes;
        char block[4096];
        for (size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;)
            bytes.append(block, got);
        const bool failed = std::ferror(in) != 0;
        DEBUG_FCLOSE(in);
        if (failed) GTFO("Can't open %s", sfxPath);
        int lineNo = 1;
        bool lineOpen = false; // the last piece was cut before its line end
        for (size_t at = 0; at < bytes.size();) {
            std::string piece = nextSfxPiece(bytes, at);
            const bool continued = lineOpen;
            lineOpen = !cutLineEnd(piece);
            // The line end of a line that filled its pieces exactly makes no line of its own.
            if (continued && !lineOpen && piece.empty()) {
                ++lineNo;
                continue;
            }
            if (piece.find('\0') != std::string::npos)
                logSoundError("setSfxLengthLine - line %d of %s holds a NUL byte\n", lineNo,
                              sfxPath);
            if (isLengthLine(piece.c_str())) {
                if (lengthLine >= 0) GTFO("Multiple 'length' statements found in %s", sfxPath);
                lengthLine = int(lines.size());
            }
            lines.push_back(std::move(piece));
            if (!lineOpen) ++lineNo;
        }
    }
    // 4. The length line, in place or at the end.
    char length[64];
    std::snprintf(length, sizeof length, "length = %d", frames);
    if (lengthLine >= 0)
        lines[size_t(lengthLine)] = length;
    else
        lines.emplace_back(length);
    // 5. Written back through a temporary file.
    CSafeSave save(sfxPath);
    std::FILE* out = save.open("wb");
    if (!out) GTFO("Can't create %s", sfxPath);
    for (const std::string& line : lines) {
        std::fwrite(line.data(), 1, line.size(), out);
        std::fputc('\n', out);
    }
    if (!save.commit()) GTFO("Can't create %s", sfxPath);
}
