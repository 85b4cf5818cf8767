// skeleditsettings.cpp - the skeleton editor's settings file, skeledit.ini.
#include "editors/skeletal/skeleditsettings.h"

#include <cstdio>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/safesave.h"
#include "skeletal/edithelpers.h"
#include "ui/edtools.h"

char lastPOSimported[SKELEDIT_PATH_SIZE];
char lastMOTimported[SKELEDIT_PATH_SIZE];
char lastTestSkeletonDir[SKELEDIT_PATH_SIZE];

void loadSkeletonEditorSettings() {
    std::FILE* file = DEBUG_FOPEN(SKELEDIT_SETTINGS_FILE, "rt");
    if (!file) return;
    skipLines(file, 1);
    int version = 0;
    if (std::fscanf(file, "%d\n", &version) != 1 || version != SKELEDIT_SETTINGS_VERSION) {
        DEBUG_FCLOSE(file);
        gEdTools->message("Deleting old %s file.", SKELEDIT_SETTINGS_FILE);
        removeFile(SKELEDIT_SETTINGS_FILE);
        return;
    }
    // Each value line: the text after its first double quote up to the next one, the end of
    // the line or the end of the file; the rest of the line is skipped after a closing quote.
    skipLines(file, 1);
    readQuotedString(file, lastPOSimported, SKELEDIT_PATH_SIZE);
    skipLines(file, 1);
    readQuotedString(file, lastMOTimported, SKELEDIT_PATH_SIZE);
    skipLines(file, 1);
    readQuotedString(file, lastTestSkeletonDir, SKELEDIT_PATH_SIZE);
    DEBUG_FCLOSE(file);
}

void saveSkeletonEditorSettings() {
    CSafeSave save(SKELEDIT_SETTINGS_FILE);
    std::FILE* file = save.open("wt");
    if (!file) return;
    std::fprintf(file, "// version\n%d\n", SKELEDIT_SETTINGS_VERSION);
    std::fprintf(file, "// lastPOSimported\n\"%s\"\n", lastPOSimported);
    std::fprintf(file, "// lastMOTimported\n\"%s\"\n", lastMOTimported);
    std::fprintf(file, "// lastTestSkeletonDir\n\"%s\"\n", lastTestSkeletonDir);
    save.commit();
}
