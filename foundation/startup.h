// startup.h - the program's entry, start-up and shutdown sequences.
#pragma once

#include <cstdint>

constexpr int PROGRAM_FOLDER_SIZE = 256;

// The program folder (host path, at most 255 characters), set by winMain.
extern char gProgramFolder[PROGRAM_FOLDER_SIZE];
// Taken once by winMain: total physical memory and free page-file space, in bytes.
extern uint32_t gPhysicalMemory;
extern uint32_t gFreePageFile;

// The process entry: single instance, random seed, program folder, window, memory figures,
// then programInit, frontEndLoop and programShutdown. Returns 0 (also for a second instance
// and when the window cannot be created).
int winMain();

// Brings every subsystem up in its fixed order; fatal on any failure it cannot live with.
void programInit();
// Takes everything down again and writes the settings back.
void programShutdown();

// Start-up's memory warnings, from gPhysicalMemory and gFreePageFile: a warning box when the
// physical memory is below MIN_PHYSICAL_MEMORY, another when the free page file is below
// MIN_FREE_PAGE_FILE; start-up goes on after each.
constexpr uint32_t MIN_PHYSICAL_MEMORY = 62914560; // 60 MB (the box speaks of 64MB)
constexpr uint32_t MIN_FREE_PAGE_FILE = 209715200; // 200 MB
void showMemoryWarnings();

// Start-up's standard error step: when "stderr.txt" exists, makes it writable (fatal "Please
// copy Grimholt to your hard drive" when that fails), then reopens standard error onto it,
// truncated and unbuffered.
void redirectStandardError();
