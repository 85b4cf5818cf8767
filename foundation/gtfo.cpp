// gtfo.cpp - the fatal stop: records the failure in gtfo.txt and on standard error (after the
// pending refusal reason of a file reader), takes sound and the display down, shows the fatal
// box and ends the process with exit code 1.
//
// Built to work in any state of the program: the report-in-progress flag makes the debug
// allocator take no lock while the report runs, and a failure raised while the report is being
// written ends the process at once with a single "Recursive GTFO!" line.
#include "foundation/gtfo.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "foundation/clock.h"
#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/strutil.h"
#include "platform/platform.h"
#include "raster/screen.h"
#include "sound/sound.h"

const char* gGtfoFile = "";
int32_t gGtfoLine = 0;
std::atomic<int32_t> gGtfoActive{0};

namespace {

constexpr size_t MESSAGE_SIZE = 4096;
constexpr size_t BOX_TEXT_SIZE = 6000;

char sMessage[MESSAGE_SIZE];
char sBoxText[BOX_TEXT_SIZE];
char sReason[FAIL_REASON_SIZE];
FatalTestHook sFatalTestHook = nullptr;

// gtfo.txt is a program path: it lives in the program folder whatever the current folder is.
std::FILE* openGtfoLog() {
    return debugFopen("gtfo.txt", nullptr, "a", __FILE__, __LINE__);
}

// Moves the pointer past every folder separator, so "..\wincore\wddvmem.cpp" and
// "/src/foundation/gtfo.cpp" become their last component.
const char* baseName(const char* path) {
    if (!path) return "";
    for (;;) {
        const char* cut = std::strpbrk(path, "\\/");
        if (!cut) return path;
        path = cut + 1;
    }
}

} // namespace

const char REPORT_DASH_LINE[] = "----------------------------------------------------------------";
static_assert(sizeof REPORT_DASH_LINE == 65, "a record opens with 64 dashes");

void formatReportTime(char* out, size_t size) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local) || !std::strftime(out, size, "%a %b %e %H:%M:%S %Y\n", &local))
        std::snprintf(out, size, "?\n");
}

void gtfo(const char* format, ...) {
    // 1. A failure while a report is in progress: one line, then abort without clean-up.
    if (gGtfoActive.exchange(1) != 0) {
        if (std::FILE* log = openGtfoLog()) {
            std::fputs("Recursive GTFO!\n", log);
            debugFclose(log, __FILE__, __LINE__);
        }
        std::abort();
    }

    // 2. The flag is set; keep the failure's error number before anything can change it. The
    //    file layer and the message pump clear errno after their own successful calls, so a
    //    number left by an earlier, unrelated failure does not show.
    const int failureErrno = errno;
    va_list args;
    va_start(args, format);
    std::vsnprintf(sMessage, sizeof sMessage, format ? format : "", args);
    va_end(args);

    // 3. The base name of the failing source file.
    gGtfoFile = baseName(gGtfoFile);

    // A test's hook takes the stop instead of the report (it throws and never comes back).
    if (sFatalTestHook) {
        gGtfoActive.store(0);
        sFatalTestHook(sMessage);
        gGtfoActive.store(1);
    }

    // 4. The record, appended.
    if (std::FILE* log = openGtfoLog()) {
        std::fprintf(log, "%s\n", REPORT_DASH_LINE);
        std::fprintf(log, "Msg: %s\n", sMessage);
        std::fprintf(log, "File: %s line %d\n", gGtfoFile, gGtfoLine);
        char timeText[64];
        formatReportTime(timeText, sizeof timeText);
        std::fprintf(log, "Time: %s", timeText);
        if (failureErrno != 0)
            std::fprintf(log, "errno = %d (%s)\n", failureErrno, std::strerror(failureErrno));
        debugFclose(log, __FILE__, __LINE__);
    }

    // 4a. Standard error (stderr.txt once start-up redirected it): the reason a reader gave for
    //     refusing its file, when one is pending, on the line before the report; the same two
    //     lines on the terminal or pipe the program was started with, where someone reads them.
    copyString(sReason, sizeof sReason, pendingFailReason());
    writeFailReason(stderr);
    std::fprintf(stderr, "Fatal: %s\n", sMessage);
    std::fflush(stderr);
    if (std::FILE* terminal = plat::userTerminal()) {
        if (sReason[0]) std::fprintf(terminal, "%s\n", sReason);
        std::fprintf(terminal, "Fatal: %s\n", sMessage);
        std::fflush(terminal);
    }

    // 5.-7. Give the desktop back: sound, the display, the timer period.
    gSound.shutdown();
    freeScreen();
    shutdownClock();

    // 8. The box, then the immediate exit.
    fatalMessageBox(sMessage);
}

void setFatalTestHook(FatalTestHook hook) { sFatalTestHook = hook; }

void fatalMessageBox(const char* message) {
    std::snprintf(sBoxText, sizeof sBoxText, "%s\n\nFile: %s\nLine: %d", message ? message : "",
                  gGtfoFile ? gGtfoFile : "", gGtfoLine);
    plat::messageBox(sBoxText, "Grimholt Editor", plat::eBoxOk | plat::eBoxWarning);
    plat::exitNow(1);
}
