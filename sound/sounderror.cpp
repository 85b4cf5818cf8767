// sounderror.cpp - the sound error report: the console line and the record in the developers'
// sound error log.
#include "sound/sounderror.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "foundation/console.h"
#include "foundation/debugmem.h"
#include "foundation/formatargs.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "foundation/sysservices.h"
#include "sound/sounddevices.h"
#include "sound/soundoutput.h"

namespace {

constexpr int MESSAGE_SIZE = 1024;
constexpr int NAME_SIZE = 256;
constexpr int RECORD_SIZE = MESSAGE_SIZE + 3 * NAME_SIZE + SOUND_DEVICE_NAME_SIZE + 512;

// One record at a time, so that reports of the main thread and the sound thread never mix.
std::mutex sLogMutex;

} // namespace

void logSoundError(const char* format, ...) {
    FORMAT_ARGS(message, MESSAGE_SIZE, format);
    // 1. The console line.
    consolePrintf(gConsole, "%s\n", message);

    // 2. The record, made whole before the log is opened. The device's name is read before the
    //    log's lock is taken (building the device list takes the sound lock).
    char record[RECORD_SIZE] = "";
    appendFormat(record, sizeof record, "%s\n", REPORT_DASH_LINE);
    appendFormat(record, sizeof record, "Msg: %s\n", message);
    char timeText[64];
    formatReportTime(timeText, sizeof timeText);
    appendFormat(record, sizeof record, "Time: %s", timeText);
    char name[NAME_SIZE];
    if (userNameVariable(name, sizeof name))
        appendFormat(record, sizeof record, "USERNAME: %s\n", name);
    if (computerNameVariable(name, sizeof name))
        appendFormat(record, sizeof record, "COMPUTERNAME: %s\n", name);
    const int selected = getSelectedSoundDevice();
    appendFormat(record, sizeof record, "selectedDeviceIndex: %d\n", selected);
    if (selected >= 0 && selected < getSoundDeviceCount()) {
        SoundDeviceInfo info;
        getSoundDeviceInfo(selected, &info);
        appendFormat(record, sizeof record, "Device: %s.\n", info.name);
    } else {
        appendFormat(record, sizeof record, "No device selected.\n");
    }
    int32_t bits, channels, rate;
    getSoundOutputMode(&bits, &channels, &rate);
    appendFormat(record, sizeof record, "Bits: %d\n", bits);
    appendFormat(record, sizeof record, "Channels: %d\n", channels);
    appendFormat(record, sizeof record, "Hz: %d\n", rate);

    // The log lives in the program folder; one that cannot be opened drops the record.
    const std::lock_guard<std::mutex> hold(sLogMutex);
    std::FILE* log = debugFopen(SOUND_ERROR_LOG, nullptr, "a", __FILE__, __LINE__);
    if (!log) return;
    std::fwrite(record, 1, std::strlen(record), log);
    debugFclose(log, __FILE__, __LINE__);
}
