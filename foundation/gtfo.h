// gtfo.h - the fatal stop: every failure that breaks an invariant or loses data ends here.
//
// Call sites use GTFO(format, ...), which records the source file and line in gGtfoFile and
// gGtfoLine and then calls gtfo. gtfo appends a record to gtfo.txt, writes the reason a file
// reader gave for a refusal (foundation/failreason.h), when one is pending, and then the line
// "Fatal: <message>" to standard error (and both lines again to the terminal or pipe the program
// was started with, once standard error has been redirected to stderr.txt), takes sound and the
// display down, shows the fatal box and ends the process with exit code 1. It never returns.
// The record's errno line is there only when errno is set at the stop.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

extern const char* gGtfoFile;              // source file of the failing call site
extern int32_t gGtfoLine;                  // its line
extern std::atomic<int32_t> gGtfoActive;   // 1 while a fatal report is in progress

[[noreturn]] void gtfo(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shows the fatal box for an already formatted message and ends the process; used by gtfo.
[[noreturn]] void fatalMessageBox(const char* message);

// Tests and fuzz targets only: while a hook is set, gtfo hands it the formatted message in
// place of the whole report (no gtfo.txt record, no lines on standard error, the display and
// sound stay, no box, no exit), with no report in progress; the pending failure reason is left
// for the hook to read or forget. The hook must not return: a fuzz target throws, so that the
// input ends there and the next one runs. Should it return, the report goes on as usual. Null
// removes the hook.
using FatalTestHook = void (*)(const char* message);
void setFatalTestHook(FatalTestHook hook);

// What the records of the developers' logs share (gtfo.txt, the sound error log): the line of 64
// dashes that opens a record, and the local date and time in the C library's text form
// ("Wed Jun 30 21:49:08 1993\n", ending in a newline; "?\n" when the time cannot be had) into
// out (size bytes). Thread-safe.
extern const char REPORT_DASH_LINE[];
void formatReportTime(char* out, size_t size);

#define GTFO(...) (gGtfoFile = __FILE__, gGtfoLine = __LINE__, gtfo(__VA_ARGS__))
