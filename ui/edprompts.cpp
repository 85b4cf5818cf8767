// edprompts.cpp - the toolkit's modal prompts: text, hidden text, integer, float, double,
// vector and file name, on the line editor.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

#include "foundation/input.h"
#include "foundation/msgtable.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "foundation/vecmath.h"
#include "raster/keyboardclear.h"
#include "ui/bitfont.h"
#include "ui/edcontrols.h"
#include "ui/edlayout.h"
#include "ui/edtools.h"
#include "ui/inputstring.h"

namespace {

// Asks the user for text, numbers, vectors and file names in modal loops that return 1 for an
// accepted answer and 0 for a cancelled one. runTextInput and inputFilename paint a window and
// pass keys to a CInputString. The number and vector prompts build on inputString: they print the
// old value as text, ask, parse the answer with readNumber and, after an error message, ask again
// with the rejected text still in the field. Bit 0 of flags means that the caller's value is the
// starting text.
constexpr int NUMBER_PROMPT_SIZE = 30;
// Three "%g" numbers take at most 12 characters each (-1.23457e-38), so with two commas and the
// terminating zero 39 bytes are enough.
constexpr int VECTOR_PROMPT_SIZE = 40;
constexpr int FILENAME_EDIT_SIZE = 20;

// --- Numbers as scanf's "%d", "%f" and "%lf" read them, in the "C" locale ------------------
// Blanks are skipped, an optional sign and the longest number taken; what follows is left. A
// value out of the type's range counts as no number.

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// On success p moves past the number, so "12abc" gives 12 and leaves "abc". On failure *out is
// untouched and p has moved past the blanks at most.
template <typename T>
bool readNumber(const char*& p, T* out) {
    while (isBlank(*p)) ++p;
    const char* start = p;
    bool negative = false;
    if (*start == '+' || *start == '-') {
        negative = *start == '-';
        ++start;
    }
    // std::from_chars takes a minus sign of its own, so without this test "--5" would read as 5.
    if (*start == '+' || *start == '-') return false;
    const char* end = start + std::strlen(start);
    T value{};
    std::from_chars_result r{};
    if constexpr (std::is_integral_v<T>) {
        // Read the magnitude wide so that the most negative value fits.
        long long magnitude = 0;
        r = std::from_chars(start, end, magnitude);
        if (r.ec != std::errc()) return false;
        // The range is tested after the sign is applied: for a 32-bit int "-2147483648" is
        // accepted and "2147483648" is not.
        const long long signedValue = negative ? -magnitude : magnitude;
        if (signedValue < std::numeric_limits<T>::min() ||
            signedValue > std::numeric_limits<T>::max())
            return false;
        value = T(signedValue);
    } else {
        // The general format reads no hexadecimal: "0x10" gives 0 and leaves "x10". It does accept
        // "inf" and "nan", which is why the callers test with std::isfinite.
        r = std::from_chars(start, end, value, std::chars_format::general);
        if (r.ec != std::errc()) return false;
        if (negative) value = -value;
    }
    *out = value;
    p = r.ptr;
    return true;
}

// The characters a file name takes, typed or pasted: printable, no blank, and no '\', ':' or
// '/', so that the name stays in the folder it is given.
bool fileNameCharacter(char c) { return c > 32 && c <= 126 && c != '\\' && c != ':' && c != '/'; }

// One or more blanks and commas (scanf's "%*[ ,]").
bool skipSeparators(const char*& p) {
    // At least one separator is required, so "1-2-3" is no vector, while "1,2,3", "1 2 3" and "1,
    // 2, 3" all are. A tab does not count here.
    if (*p != ' ' && *p != ',') return false;
    while (*p == ' ' || *p == ',') ++p;
    return true;
}

// The modal text input of inputString and inputHiddenString.
int runTextInput(const char* prompt, char* buffer, int size, int flags, int hidden) {
    CInputString input;
    input.init((flags & 1) ? buffer : nullptr, size, hidden);
    // Called for its side effect: it refreshes lineHeight, which the window height below uses.
    edtools::font();
    const int buttonW = edtools::standardButtonWidth();
    const int buttonH = edtools::standardButtonHeight();
    const int gy = edtools::gapY();
    gEdTools->openCenteredWindow(gScreen.width * 4 / 5, buttonH + 2 * gy + gEdToolsState.lineHeight,
                                 prompt, 0);
    // Taken after the window is opened, because the clip window then describes the inside in which
    // the field and the buttons are laid out.
    const SClipWindow client = gScreen.clipWindow;
    const int g = edtools::gapX();
    CEdButton ok, cancel;
    // The buttons sit on either side of the middle. With a client area from 100 to 539 and a gap
    // of 5, OK ends at 317 and Cancel starts at 322.
    const int okRight = (client.left + client.right - g) / 2;
    const int cancelLeft = (client.left + client.right + g) / 2;
    ok.setRect(okRight - buttonW + 1, client.bottom - buttonH + 1, okRight, client.bottom, "OK");
    cancel.setRect(cancelLeft, client.bottom - buttonH + 1, cancelLeft + buttonW - 1, client.bottom,
                   "Cancel");

    // Drops keys typed before the prompt appeared, so that an Enter still waiting does not accept
    // it at once.
    clearKeyboard();
    const edtools::CPlainKeyCodes plainKeys;
    int focus = 0;
    int result = -1; // -1 going on, 1 accepted, 0 cancelled
    while (result < 0) {
        gEdTools->paintWindow();
        gEdTools->paintWindowButtons(1);
        input.draw(client.left, client.top);
        ok.draw(focus == 0);
        cancel.draw(focus == 1);
        gEdTools->drawMousePointer(0);
        pagePresent();

        if (gKeyboard->wasPressed(15)) focus = 1 - focus;
        // Stops at the key that settles the result; keys typed after it are thrown away by the
        // clearKeyboard at the end.
        while (keyWaiting() && result < 0) {
            const int c = getKey();
            if (c == 27) {
                result = 0;
            } else if (c == 13) {
                // Enter stands for the focused button, so it cancels while Cancel has the focus.
                result = focus == 0 ? 1 : 0;
            } else if (c == 8) {
                input.backspace();
            } else if (c >= 32 && c <= 126) {
                // The selected text goes first, so a typed character replaces it.
                input.deleteSelection();
                input.insertChar(char(c), 1);
                input.dropSelection();
            }
        }
        input.handleEditKeys();
        // Once the result is settled the buttons are no longer tracked. A capture still held then
        // ends when the buttons are destroyed on return.
        if (result < 0 && ok.track()) result = 1;
        if (result < 0 && cancel.track()) result = 0;
        // Pressing the mouse on a button moves the focus there, even if the button is released
        // outside it and no click results.
        if (ok.holdsCapture()) focus = 0;
        if (cancel.holdsCapture()) focus = 1;
        // Tested last, so an answer accepted in this same pass still counts.
        if (result < 0 && edtools::quitting()) result = 0;
    }
    // A cancelled prompt leaves the caller's buffer as it was, which the retry loops and
    // inputFloat's callers can rely on.
    if (result == 1 && size > 0) copyString(buffer, size_t(size), input.text);
    gEdTools->closeWindow();
    clearKeyboard();
    return result;
}

// Asks until the answer reads as a number in range (or the prompt is cancelled).
template <typename T>
int runNumberInput(const char* prompt, T* value, int checkRange, T min, T max, int flags,
                   const char* shownFormat, const char* rangeFormat) {
    char answer[NUMBER_PROMPT_SIZE] = "";
    // The longest text here is a double in "%.15g", such as -1.23456789012345e-308 with 22
    // characters, which fits the 30 bytes.
    if (flags & 1) std::snprintf(answer, sizeof answer, shownFormat, *value);
    for (;;) {
        // The flag is 1 whatever the caller passed: answer is either empty, the formatted old
        // value or the text just rejected, and the field should start with it.
        if (!gEdTools->inputString(prompt, answer, sizeof answer, 1)) return 0;
        const char* p = answer;
        T read{};
        if (!readNumber(p, &read)) {
            gEdTools->error(std::is_integral_v<T> ? "Please enter a valid integer."
                                                  : "Please enter a valid number.");
            continue;
        }
        // NaN compares neither below nor above a range: it and the infinities are no number.
        bool finite = true;
        if constexpr (std::is_floating_point_v<T>) finite = std::isfinite(read);
        if (!finite && !checkRange) {
            gEdTools->error("Please enter a valid number.");
            continue;
        }
        // Both limits are allowed values. With a range in force, NaN and the infinities get the
        // range message instead of the general one above.
        if (checkRange && (!finite || read < min || read > max)) {
            gEdTools->error(rangeFormat, min, max);
            continue;
        }
        *value = read;
        return 1;
    }
}

} // namespace

int CEditorTools::inputString(const char* prompt, char* buffer, int size, int flags) {
    return runTextInput(prompt, buffer, size, flags, 0);
}

int CEditorTools::inputHiddenString(const char* prompt, char* buffer, int size, int flags) {
    return runTextInput(prompt, buffer, size, flags, 1);
}

// min and max are ignored when checkRange is 0. *value is read when bit 0 of flags is set, so it
// must then be initialised.
int CEditorTools::inputInt(const char* prompt, int* value, int checkRange, int min, int max,
                           int flags) {
    return runNumberInput(prompt, value, checkRange, min, max, flags, "%d",
                          "Please enter a valid integer between %d and %d.");
}

// "%g" shows six significant digits, and the shown text is what gets parsed: accepting 1234567
// unchanged returns 1234570.
int CEditorTools::inputFloat(const char* prompt, float* value, int checkRange, float min, float max,
                             int flags) {
    return runNumberInput(prompt, value, checkRange, min, max, flags, "%g",
                          "Please enter a valid number between %g and %g.");
}

int CEditorTools::inputDouble(const char* prompt, double* value, int checkRange, double min,
                              double max, int flags) {
    return runNumberInput(prompt, value, checkRange, min, max, flags, "%.15g",
                          "Please enter a valid number between %.15g and %.15g.");
}

int CEditorTools::inputVector(const char* prompt, CVector* vector, int flags) {
    char answer[VECTOR_PROMPT_SIZE] = "";
    if (flags & 1)
        std::snprintf(answer, sizeof answer, "%g,%g,%g", double(vector->x), double(vector->y),
                      double(vector->z));
    for (;;) {
        if (!inputString(prompt, answer, sizeof answer, 1)) return 0;
        const char* p = answer;
        float x = 0, y = 0, z = 0;
        // The chain stops at the first part that is missing. Text after the third number is
        // ignored, and *vector is assigned once all three have been read and found finite.
        if (readNumber(p, &x) && skipSeparators(p) && readNumber(p, &y) && skipSeparators(p) &&
            readNumber(p, &z) && std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) {
            *vector = CVector(x, y, z);
            return 1;
        }
        error("Please enter a valid vector.");
    }
}

// The buffer must hold EDTOOLS_FILENAME_SIZE bytes, as no size is passed. Cancelling empties it,
// unlike inputString. The directory is merely displayed and does not become part of the result.
int CEditorTools::inputFilename(const char* prompt, const char* directory,
                                const char* defaultExtension, char* buffer, int flags) {
    if (!directory) directory = "";
    if (!defaultExtension) defaultExtension = "";
    // A given name the field cannot hold whole is refused, never cut to another name.
    const bool fits = (flags & 1) && std::strlen(buffer) < size_t(FILENAME_EDIT_SIZE);
    if ((flags & 1) && !fits)
        error("%s is too long for this field (at most %d characters).", buffer,
              FILENAME_EDIT_SIZE - 1);
    CBitFont& font = edtools::font();
    openCenteredWindow(30 * gEdToolsState.charWidth, 2 * gEdToolsState.lineHeight, prompt, 0);
    const SClipWindow client = gScreen.clipWindow;
    CInputString input;
    input.init(fits ? buffer : nullptr, FILENAME_EDIT_SIZE, 0);
    input.filter = fileNameCharacter;
    const edtools::CPlainKeyCodes plainKeys;
    const char* directoryLabel = translate("Directory: ");
    const char* nameLabel = translate("Filename: ");

    // Enter does not end the loop directly. One more pass paints the completed name with its label
    // in the accepted colour, then the loop breaks after pagePresent.
    bool accepted = false;
    for (;;) {
        paintWindow();
        // Runs in each pass, so given, typed and pasted letters all end up in upper case. The
        // extra pass after Enter also converts the extension just added: "map" with "txt" comes
        // back as "MAP.TXT".
        upperAsciiInPlace(input.text);
        if (directory[0]) {
            const int x =
                edtools::drawText(directoryLabel, client.left, client.top, gEdColours.fileNameText);
            edtools::drawText(directory, client.left + x, client.top, gEdColours.fileNameText);
        }
        const int y = client.top + gEdToolsState.lineHeight;
        edtools::drawText(nameLabel, client.left, y,
                          accepted ? gEdColours.fileNameAccepted : gEdColours.fileNameText);
        input.draw(client.left + font.getTextWidth(nameLabel), y);
        drawMousePointer(0);
        pagePresent();
        if (accepted) break;

        while (keyWaiting() && !accepted) {
            const int c = getKey();
            if (c == 27) {
                buffer[0] = 0;
                closeWindow();
                clearKeyboard();
                pagePresent();
                return 0;
            }
            if (c == 13) {
                // Enter on an empty field is ignored; the prompt goes on.
                if (input.length == 0) continue;
                if (!std::strchr(input.text, '.')) {
                    // The name is built in a second buffer because snprintf must not write to a
                    // string it is reading. A leading dot in the extension is optional: "txt" and
                    // ".txt" give the same name. A name that already contains a dot is kept as it
                    // is.
                    char name[INPUT_STRING_SIZE];
                    std::snprintf(name, sizeof name, "%s%s%s", input.text,
                                  defaultExtension[0] == '.' ? "" : ".", defaultExtension);
                    copyString(input.text, sizeof input.text, name);
                    // The text was changed behind the line editor's back, so its length, cursor
                    // and selection anchor are brought into line by hand.
                    input.length = int(std::strlen(input.text));
                    input.cursor = input.anchor = input.length;
                }
                clearKeyboard();
                accepted = true;
            } else if (c == 8) {
                input.backspace();
            } else if (c <= 126 && fileNameCharacter(char(c))) {
                // The code is compared with 126 before it is narrowed to char; otherwise 321, for
                // example, would pass as 65, the letter A.
                input.deleteSelection();
                input.insertChar(char(c), 1);
                input.dropSelection();
            }
        }
        // Skipped after Enter, so the name cannot change between being accepted and being copied
        // out.
        if (!accepted) input.handleEditKeys();
        if (!accepted && edtools::quitting()) {
            buffer[0] = 0;
            closeWindow();
            return 0;
        }
    }
    copyString(buffer, EDTOOLS_FILENAME_SIZE, input.text);
    closeWindow();
    return 1;
}
