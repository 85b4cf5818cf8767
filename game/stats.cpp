// stats.cpp - the statistics screens and the rolling credits.
#include "game/stats.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/msgtable.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "raster/alphabitmap.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "sound/sfx.h"
#include "sound/soundoutput.h"
#include "ui/bitfont.h"
#include "ui/fonttable.h"

namespace {
constexpr const char* STATS_PICTURE = "stats";
constexpr const char* CREDITS_FOLDER = "data";
constexpr const char* CREDITS_FILE = "credits.txt";
constexpr const char* CREDITS_MUSIC = "faded-remix.mp3";
constexpr int MUSIC_CHANNEL = 1;
constexpr int PICTURE_WIDTH = 640, PICTURE_HEIGHT = 480;
constexpr int32_t FULL = 0xffff;
// The width matches the column: 639 - 448 + 1 = 192 pixels, so a change to either edge has to
// change it too.
constexpr int STATS_LINES = 20, STATS_WIDTH = 192;
constexpr int STATS_LEFT = 448, STATS_RIGHT = 639, STATS_TOP = 240;
constexpr int CREDITS_LEFT = 414, CREDITS_RIGHT = 639;
constexpr int CREDITS_TOP_MASK = 30, CREDITS_BOTTOM_MASK = 439;
constexpr int TEXT_COLOUR = 248;
constexpr int KEY_ESCAPE = 1;
constexpr size_t STATS_TEXT_SIZE = 1024;

// Serves as the line pitch as well: the callers step down the screen by this width of an X plus
// the spacing.
int advanceOfX(const CBitFont& font) { return font.glyphWidth['X'] + font.charSpacing; }

// The statistics text block over "stats": title, time, count title and count, wrapped into the
// right-hand column.
void drawStatsBlock(const char* timeTitle, float seconds, const char* countTitle, int count) {
    CAlphaBitmap picture;
    picture.load(STATS_PICTURE, PICTURE_WIDTH, PICTURE_HEIGHT);
    clearFrameBuffer();
    picture.draw(0, 0, FULL);
    char time[64];
    // The formatted time already ends in two newlines, which is why the format below puts nothing
    // between it and the count title.
    formatStatsTime(seconds, time, sizeof time);
    char text[STATS_TEXT_SIZE];
    std::snprintf(text, sizeof text, "%s\n\n%s%s\n\n%d\n\n", translate(timeTitle), time,
                  translate(countTitle), count);
    CBitFont* font = gThemeFont;
    if (font) {
        // Static storage shared by every call: each call overwrites the wrapped lines of the one
        // before.
        static char lines[STATS_LINES][CREDIT_LINE_SIZE];
        gRenderer->setShade(FULL);
        const int n = font->wrapText(text, &lines[0][0], STATS_LINES, CREDIT_LINE_SIZE,
                                     STATS_WIDTH);
        const int advance = advanceOfX(*font);
        for (int i = 0; i < n; ++i)
            font->drawTextCenteredIn(STATS_LEFT, STATS_RIGHT, STATS_TOP + i * advance,
                                     TEXT_COLOUR, FONT_NO_SHADOW, lines[i]);
    }
    picture.free();
}

// One line of the file into line (at most size - 1 characters; the rest of a longer line is
// dropped, and so is a CR before its LF). False at the end of the file with nothing read.
bool readLine(std::FILE* file, char* line, size_t size) {
    size_t length = 0;
    int c = std::fgetc(file);
    // Only an end of file before the first character gives false. A blank line returns true with
    // an empty string, so blank lines in the credits stay as gaps.
    if (c == EOF) return false;
    // Reading goes on after the buffer is full so that the next call starts at the next line;
    // length + 1 keeps room for the terminator.
    for (; c != EOF && c != '\n'; c = std::fgetc(file))
        if (length + 1 < size) line[length++] = char(c);
    if (length > 0 && line[length - 1] == '\r') --length;
    line[length] = 0;
    return true;
}
} // namespace

// Splits the seconds by taking off whole hours, then whole minutes. 3725.5 gives 1 hour, 2 minutes
// and a rest of 5.5, written as "01:02:05.50" and two newlines. size must be at least 1, since the
// padding loop reads out up to its terminator.
void formatStatsTime(float seconds, char* out, size_t size) {
    const int hours = int(seconds / 3600.0f);
    const int minutes = int((seconds - 3600.0f * float(hours)) / 60.0f);
    const float rest = seconds - 3600.0f * float(hours) - 60.0f * float(minutes);
    const int whole = int(rest);
    // Cut, not rounded: a rest of 5.999 shows as 05.99 and never needs a carry into the seconds.
    const int hundredths = int((rest - float(whole)) * 100.0f);
    std::snprintf(out, size, "%2d:%2d:%2d.%2d\n\n", hours, minutes, whole, hundredths);
    for (char* p = out; *p; ++p)
        if (*p == ' ') *p = '0';
}

// Returns 0 only when the file cannot be opened; an empty file gives 1 and an empty list. Lines
// from an earlier read are dropped in both cases.
int readCreditLines(CreditLines& lines) {
    lines.clear();
    std::FILE* file = openInDir(CREDITS_FOLDER, CREDITS_FILE, "rt");
    if (!file) return 0;
    char line[CREDIT_LINE_SIZE];
    // The limit is tested first, so nothing more is read once the list is full.
    while (int(lines.size()) < MAX_CREDIT_LINES && readLine(file, line, sizeof line)) {
        if (std::strcmp(line, "end") == 0) break;
        std::unique_ptr<SCreditLine> credit(new (std::nothrow) SCreditLine);
        if (!credit) GTFO("CGame::rollCredits - Out of memory");
        const char* text = line;
        credit->colour = CREDIT_COLOUR;
        // A backslash and the character after it are a code and are not shown: "\bCast" becomes
        // "Cast" in the bold colour, and any other letter keeps the normal colour. A backslash
        // alone on its line stays as text.
        if (line[0] == '\\' && line[1] != 0) {
            if (line[1] == 'b') credit->colour = CREDIT_BOLD_COLOUR;
            text = line + 2;
        }
        std::snprintf(credit->text, sizeof credit->text, "%s", text);
        lines.push_back(std::move(credit));
    }
    DEBUG_FCLOSE(file);
    return 1;
}

void CGame::showLevelStats() {
    missionTime += levelTime;
    totalBodyCount += levelBodyCount;
    drawStatsBlock("Level time", levelTime, "Body count", levelBodyCount);
    // Already added to missionTime above; zeroed so that showMissionStats, which adds levelTime
    // again, counts it once. The block is only drawn here, not presented.
    levelTime = 0.0f;
}

void CGame::showMissionStats() {
    // This ending shows the notice, then the credits, and returns without the statistics or any
    // change to the totals.
    if (missionEndKind == 2) {
        startFrameTimer();
        CBitFont* font = gScreen.height < PICTURE_HEIGHT ? gDebugFont : gThemeFont;
        for (float shown = 0.0f; shown < TO_BE_CONTINUED_SECONDS && !gQuitting;) {
            clearFrameBuffer();
            if (font) {
                const int y = (gScreen.height - advanceOfX(*font)) / 2;
                font->drawTextCenteredIn(0, gScreen.width - 1, y, TEXT_COLOUR, FONT_NO_SHADOW,
                                         translate("To be continued..."));
            }
            pagePresent();
            updateFrameTime();
            shown += gFrameSeconds;
        }
        clearKeyboard();
        rollCredits();
        return;
    }
    missionTime += levelTime;
    totalBodyCount += levelBodyCount;
    drawStatsBlock("Mission time", missionTime, "Total body count", totalBodyCount);
    pagePresent();
    // Cleared before the wait so that a key left from play does not dismiss the screen, and again
    // after it so that the dismissing key is not seen by what follows.
    clearKeyboard();
    waitKey();
    clearKeyboard();
}

void CGame::rollCredits() {
    clearKeyboard();
    CAlphaBitmap picture;
    picture.load(STATS_PICTURE, PICTURE_WIDTH, PICTURE_HEIGHT);
    CreditLines lines;
    // Tested before the sound restart, so without a credits file the sound is left as it was.
    if (!readCreditLines(lines)) {
        picture.free();
        return;
    }
    soundStop();
    soundStart();
    // Stays 0 when the channel is disabled; the credits then run until Escape or gQuitting, as
    // there is no music whose end could stop them.
    SfxHandle music = 0;
    if (isSfxChannelEnabled(MUSIC_CHANNEL)) {
        pushSfxOptions();
        setNextSfxChannel(MUSIC_CHANNEL);
        addNextSfxFlags(SFX_NON_SPATIAL);
        music = startSfx(CREDITS_MUSIC);
        popSfxOptions();
    }
    clearKeyboard();
    CBitFont* font = gThemeFont;
    // The theme font is shared, so its setting is saved here and put back after the loop. Leave
    // the loop with break, not return, or the change would stick.
    const int32_t osFont = font ? font->useOSFont : 0;
    if (font) font->useOSFont = 0;
    const int lineHeight = font ? advanceOfX(*font) : 1;
    startFrameTimer();
    gRenderer->setShade(FULL);
    float scroll = float(PICTURE_HEIGHT);
    int last = -1;
    while (!gQuitting) {
        const int p = int(scroll);
        // Redraws only when the scroll has reached another whole pixel; the page is still
        // presented and Escape tested on every pass.
        if (p != last) {
            last = p;
            clearFrameBuffer();
            picture.draw(0, 0, FULL);
            for (size_t i = 0; i < lines.size() && font; ++i) {
                const int64_t y = int64_t(p) + int64_t(i) * lineHeight;
                if (y >= 0 && y < PICTURE_HEIGHT - 1 - lineHeight)
                    font->drawTextCenteredIn(CREDITS_LEFT, CREDITS_RIGHT, int(y),
                                             lines[i]->colour, FONT_NO_SHADOW, lines[i]->text);
            }
            // Ends the credits with the music. The break comes before the masks and the present,
            // so this unfinished frame is not shown by the loop.
            if (music && !isSfxPlaying(music)) break;
            // Painted over the text so that lines slide in and out behind the black bands instead
            // of popping at the limits tested above.
            fillRect(CREDITS_LEFT, 0, CREDITS_RIGHT, CREDITS_TOP_MASK, 0);
            fillRect(CREDITS_LEFT, CREDITS_BOTTOM_MASK, CREDITS_RIGHT, PICTURE_HEIGHT - 1, 0);
        }
        pagePresent();
        if (gKeyboard->isDown(KEY_ESCAPE)) break;
        updateFrameTime();
        scroll -= gFrameSeconds * CREDITS_SPEED;
    }
    if (font) font->useOSFont = osFont;
    soundStop();
    clearKeyboard();
    lines.clear();
    picture.free();
}
