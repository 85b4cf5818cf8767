// startup.cpp - winMain, programInit and programShutdown: the order in which the program
// brings its subsystems up and takes them down again.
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
#include "foundation/editorentries.h"
#include "foundation/fastfloat.h"
#include "editors/files/filemanager.h"
#include "editors/models/kfmeditor.h"
#include "editors/sets/coursemenu.h"
#include "editors/sets/probe.h"
#include "editors/sets/seteditormenu.h"
#include "editors/skeletal/morpheditor.h"
#include "editors/skeletal/skeletonmenu.h"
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
#include "meshopt/lodmesh.h"
#include "platform/platform.h"
#include "raster/alphabitmap.h"
#include "raster/backend.h"
#include "raster/fixedmath.h"
#include "raster/hwdriver.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "scene/filter.h"
#include "scene/models/keyframedmanager.h"
#include "skeletal/deformable.h"
#include "skeletal/skeleton.h"
#include "sound/sound.h"
#include "ui/edtools.h"
#include "ui/exitscreen.h"
#include "ui/fonttable.h"

char gProgramFolder[PROGRAM_FOLDER_SIZE];
// The one file manager, built before the program's entry and destroyed at exit.
CMorvexFileManager gFileManager;
// The editors' entries for the runtime.
SEditorEntries gEditorEntries = {
    .fileManager = openFileManager,
    .ensurePodIni = [] { return gFileManager.ensurePodIni(); },
    .fileManagerMenu = fileManagerMenu,
    .keyFramedModelEditor = keyFramedModelEditor,
    .courseMenu = courseMenu,
    .skeletonEditorMenu = skeletonEditorMenu,
    .setEditorMenu = setEditorMenu,
    .freeCameraDepthViews = freeCameraDepthViews,
    .morphEditor = morphEditor,
    .missionEditor = nullptr, // the mission editor fills it when it comes
};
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

void showMemoryWarnings() {
    constexpr double BYTES_PER_MB = 1.0 / 1048576.0;
    char text[EDTOOLS_MESSAGE_SIZE];
    if (gPhysicalMemory < MIN_PHYSICAL_MEMORY) {
        std::snprintf(text, sizeof text, "%s%.1f%s\n%s\n%s\n%s\n%s",
                      translate("Windows is reporting "), double(gPhysicalMemory) * BYTES_PER_MB,
                      translate("MB of system RAM."),
                      translate("Grimholt requires at least 64MB of system RAM."),
                      translate("If you think you have at least 64MB of system RAM"),
                      translate("then ignore this message."),
                      translate("See README.TXT for more information."));
        gEdTools->warning("%s", text);
    }
    if (gFreePageFile < MIN_FREE_PAGE_FILE) {
        std::snprintf(text, sizeof text, "%s%.1f%s\n%s\n%s", translate("Windows is reporting "),
                      double(gFreePageFile) * BYTES_PER_MB,
                      translate("MB of free swap disk space."),
                      translate("Grimholt runs best with at least 200MB free."),
                      translate("See README.TXT for more information."));
        gEdTools->warning("%s", text);
    }
}

void programInit() {
    // 1. The rasteriser state words the hardware driver reads through its init record.
    initDriverStateWords();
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
    useDirect3D = 0;
    if (!setScreenResolution(640, 480, 32)) {
        GTFO("Unable to set 640x480x32bpp.  Please make sure that you have a video card with a "
             "minimum of 2MB of RAM, and the latest DirectDraw video drivers.");
    }
    // 11. The fonts.
    initFonts();
    // 12. Too little memory or page file: a warning box each.
    showMemoryWarnings();
    // 13. First start: the game resolution and the monitor calibration.
    if (firstTimeFlag) {
        gGame->gamePIXX = 640;
        gGame->gamePIXY = 480;
        gGame->gameBPP = 32;
        firstTimeFlag = 0;
        useDirect3D = 0;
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
    gMission.init();
    // 18. The preset light filters of the narrow-light and wide-light tables.
    makeLightFilters();
    // 19. The mouse cursor frames.
    initCursor(gMouse);
    // 20. The network layer.
    gNetGame.startup();
    // The level-of-detail cache's folder, without the log of an earlier run.
    lodMeshStartup();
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
    gMission.release();
    // 6. Sound.
    gSound.shutdown();
    // 7. Keyframed models, deformable models and skeletons.
    freeAllKeyFramedModels();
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
