// startup.cpp - winMain, programInit and programShutdown: the order in which the program
// brings its subsystems up and takes them down again.
//
// STAND-IN: the steps whose modules are not built yet are left out of the lists below, with
// nothing in their place; each subsystem that builds one wires its step and removes its row:
//
//   step                                                     wired by
//   start-up 1:   rasteriser state words of the driver       the hardware driver work
//   start-up 12:  physical memory and page-file warnings     the editor toolkit work
//   start-up 18:  the preset light filters                   the light filter work
//   shutdown 7:   freeing the keyframed models               the keyframed model work
#include "foundation/startup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "actors/mission.h"
#include "foundation/clock.h"
#include "foundation/cpuprobe.h"
#include "foundation/crandom.h"
#include "foundation/cursor.h"
#include "foundation/debugmem.h"
#include "foundation/exitscreen.h"
#include "foundation/fastfloat.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/msgtable.h"
#include "foundation/pod.h"
#include "foundation/screendevice.h"
#include "foundation/settings.h"
#include "foundation/strutil.h"
#include "foundation/sysservices.h"
#include "foundation/video.h"
#include "game/frontend.h"
#include "game/game.h"
#include "game/netgame.h"
#include "platform/platform.h"
#include "raster/alphabitmap.h"
#include "raster/backend.h"
#include "raster/fixedmath.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "skeletal/deformable.h"
#include "skeletal/skeleton.h"
#include "sound/sound.h"
#include "ui/fonttable.h"

char gProgramFolder[PROGRAM_FOLDER_SIZE];
uint32_t gPhysicalMemory = 0;
uint32_t gFreePageFile = 0;

namespace {
constexpr const char* WINDOW_CLASS = "Grimholt Editor";
constexpr const char* WINDOW_CAPTION = "Grimholt Editor";
} // namespace

int winMain() {
    // 1. One instance only: a second start raises the first window and ends.
    if (plat::claimSingleInstance() == plat::eInstanceRaised) return 0;

    // 2. Seed the random generator from the millisecond time.
    grimSrand(plat::milliseconds());

    // 3. The program folder becomes the current folder.
    copyString(gProgramFolder, sizeof gProgramFolder, plat::programFolder());
    plat::enterProgramFolder();

    // 4.-6. The one window (borderless, full screen), shown; the main thread above normal.
    if (!plat::createWindow(WINDOW_CLASS, WINDOW_CAPTION)) return 0;
    plat::setCurrentThreadPriority(plat::ePriorityAboveNormal);

    // 7. The two memory figures.
    plat::memoryStatus(&gPhysicalMemory, &gFreePageFile);

    // 8. Start-up, the front end, shutdown.
    programInit();
    frontEndLoop();
    programShutdown();
    return 0;
}

void redirectStandardError() {
    // A stderr.txt left read-only (copied from a read-only medium) must be made writable.
    if (std::FILE* existing = DEBUG_FOPEN("stderr.txt", "r")) {
        DEBUG_FCLOSE(existing);
        if (!makeFileWritable("stderr.txt")) GTFO("Please copy Grimholt to your hard drive");
    }
    // Truncated at every start. When the folder refuses the file, standard error stays where
    // it was (a failed reopen would close it) and start-up goes on.
    std::FILE* probe = DEBUG_FOPEN("stderr.txt", "a");
    if (!probe) return;
    DEBUG_FCLOSE(probe);
    const std::string path = hostPathOf("stderr.txt");
    if (path.empty() || !std::freopen(path.c_str(), "w", stderr)) return;
    // Unbuffered as it was before: a line written just before an abort (a recursive fatal
    // stop, a sanitizer's report, a crash) must already be in the file.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
}

void programInit() {
    // 2. Standard error onto stderr.txt; init2D opens at 640 x 480.
    redirectStandardError();
    gResolutionIndex = 4;
    // 3. Link the fast-float module.
    fastFloatHook();
    // 4. The settings file.
    loadSettings();
    // 5. The hardware driver's texture memory mode, whatever the file held; the archives.
    useAGPFlag = 2;
    CPod::init(gPod);
    // 6. File information: mounted archives answer first, then the disk.
    addGetFileInfoHook(podFileInfoHook);
    addGetFileInfoHook(getDiskFileInfo);
    // 7. The message table; from here on user-visible texts pass through translate.
    loadMessageTable("msglist.txt");
    // 8. An MMX processor is required.
    probeCpu();
    if (!gCpuHasMmx) GTFO("%s", translate("This CPU does not have an MMX unit."));
    // 9. Sine tables, texture cache, 2D layer, clock, joystick.
    initSinCosTables();
    allocTextureCache();
    init2D();
    initClock();
    initJoystick();
    // 10. Software rendering at 640 x 480 x 32.
    gHardwareWanted = 0;
    if (!setScreenResolution(640, 480, 32)) {
        GTFO("Unable to set 640x480x32bpp.  Please make sure that you have a video card with a "
             "minimum of 2MB of RAM, and the latest DirectDraw video drivers.");
    }
    // 11. The fonts.
    initFonts();
    // 13. First start: the game resolution and the monitor calibration.
    if (firstTimeFlag) {
        gGame->gamePIXX = 640;
        gGame->gamePIXY = 480;
        gGame->gameBPP = 32;
        firstTimeFlag = 0;
        gHardwareWanted = 0;
        calibrateMonitor();
    }
    // 14. The opening movie (start-up goes on when the file is missing).
    playMovie("video", "opening.avi");
    // 15. The loading picture, on screen while the rest starts.
    {
        clearFrameBuffer();
        CAlphaBitmap loading;
        loading.load("fangs", 640, 480);
        loading.draw(0, 0, 0x8000);
        pagePresent();
        loading.free();
    }
    // 16. Sound.
    gSound.init();
    // 17. The mission record.
    gMission.reset();
    // 19. The mouse cursor frames.
    initCursor(gMouse);
    // 20. The network layer.
    gNetGame.startup();
    // 21. Keep this display driver from waiting for the vertical blank on flips.
    writeRegistry("SOFTWARE\\Matrox\\PowerDesk\\Current Settings", "Flip on VBlank", "0");
    // 22. Heap check.
    CHECK_HEAP();
}

void programShutdown() {
    // 1. Heap check.
    CHECK_HEAP();
    // 2. Without "enemy.pod" the exit screen.
    exitScreenStep();
    // 3. The network game.
    gNetGame.shutdown();
    // 4. The mouse cursor.
    releaseCursor(gMouse);
    // 5. The mission.
    gMission.unload();
    // 6. Sound.
    gSound.shutdown();
    // 7. Deformable models and skeletons.
    freeAllDeformableModels();
    freeAllSkeletons();
    // 8. The math module's end hook.
    mathNoop();
    // 9. The 1 ms timer period.
    shutdownClock();
    // 10. Frame and Z buffers, hardware driver, drawing surfaces, display mode.
    freeScreen();
    // 11. The texture cache and the fonts.
    freeTextureCache();
    releaseFonts();
    // 12. The joystick.
    endJoystick();
    // 13. Every archive.
    gPod->dismountAll();
    // 14. The settings file.
    saveSettings();
    // 15. Heap check.
    CHECK_HEAP();
}
