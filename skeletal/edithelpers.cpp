// edithelpers.cpp - the skeleton editor's file helpers.
#include "skeletal/edithelpers.h"

#include <cstdint>
#include <cstring>

#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/pod.h"
#include "foundation/podfile.h"
#include "foundation/vecmath.h"
#include "scene/models/textlines.h"
#include "ui/edtools.h"

void warnIfInPods(const char* folder, const char* name) {
    int32_t member = 0;
    const CPodFile* pod = gPod->findInPods(folder, name, &member);
    if (!pod) return;
    gEdTools->message("%s\\%s already exists in a mounted pod file:\n%s\nI'm still saving it to "
                      "the local file,\nbut just thought you would want to know about the\none "
                      "in the pod.",
                      folder, name, pod->path);
}

bool contentNameIsUsable(const char* folder, const char* name, size_t fieldSize) {
    const size_t length = std::strlen(name);
    if (length >= fieldSize)
        return failReason("the name has %zu characters, at most %zu fit", length, fieldSize - 1);
    char joined[MAX_PATH_SIZE];
    if (!contentPath(joined, folder, name))
        return failReason("\"%s\" is not a plain file name", name);
    return true;
}

void readVectorLine(CSceneText& text, const char* what, CVector& v) {
    text.valueLine(what);
    v.x = text.finiteFloat();
    text.comma();
    v.y = text.finiteFloat();
    text.comma();
    v.z = text.finiteFloat();
    text.endOfLine();
}

void writeVectorLines(std::FILE* file, const CVector* v, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        std::fprintf(file, "%g,%g,%g\n", double(v[i].x), double(v[i].y), double(v[i].z));
}
