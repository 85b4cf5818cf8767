// modelfilelist.cpp - the files a deformable model uses, for archive lists: the model file, its
// skeleton file and its textures' pictures and palettes, one program path per line.
#include <cstring>

#include "skeletal/deformable.h"

void writeModelDependencies(CDeformableModelInstance* instance, std::FILE* stream) {
    std::fprintf(stream, "MODELS\\%s\n", instance->getModelName());
    writeModelFileList(instance->getModelPtr(), stream);
}

void writeModelFileList(CDeformableModel* model, std::FILE* stream) {
    std::fprintf(stream, "DATA\\%s\n", model->skeletonFile);
    for (int32_t s = 0; s < model->textureSetCount; ++s)
        for (int32_t t = 0; t < model->textureCount; ++t) {
            const char* name = model->textureSets[s][t].name;
            const char* dot = std::strchr(name, '.');
            const int length = int(dot ? dot - name : std::strlen(name));
            std::fprintf(stream, "ART\\%.*s.RAW\n", length, name);
            std::fprintf(stream, "ART\\%.*s.ACT\n", length, name);
        }
}
