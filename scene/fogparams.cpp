// fogparams.cpp - the fog record's text form.
#include "scene/fogparams.h"

namespace {

// Skips the rest of the current line, however long; false at the end of the stream when
// nothing was left to skip.
bool skipLine(std::FILE* file) {
    // Only the first read can fail, so a last line that lacks its newline still counts as skipped.
    int c = std::fgetc(file);
    if (c == EOF) return false;
    while (c != '\n' && c != EOF) c = std::fgetc(file);
    return true;
}

} // namespace

int readFogParams(SFogParams& record, std::FILE* file, int setVersion) {
    if (!skipLine(file)) return 0;
    int32_t color[3];
    // The numbers go to locals first, so a half-parsed line changes nothing in the record. The
    // newline in the format eats all white space up to the next label, which the following
    // skipLine needs to start on.
    if (std::fscanf(file, "%d,%d,%d\n", &color[0], &color[1], &color[2]) != 3) return 0;
    for (int i = 0; i < 3; ++i) record.colorIndex[i] = color[i];
    if (!skipLine(file)) return 0;
    float velocity[3];
    if (std::fscanf(file, "%f,%f,%f\n", &velocity[0], &velocity[1], &velocity[2]) != 3) return 0;
    for (int i = 0; i < 3; ++i) record.velocity[i] = velocity[i];
    float ceiling, density;
    if (std::fscanf(file, "%f,%f\n", &ceiling, &density) != 2) return 0;
    record.ceiling = ceiling;
    record.density = density;
    if (setVersion > 25) {
        float temperature;
        if (std::fscanf(file, "%f\n", &temperature) != 1) return 0;
        record.temperature = temperature;
    } else {
        record.temperature = 50.0f;
    }
    return 1;
}

// The temperature is written regardless of version, so the block must be read back with a
// setVersion above 25, or that line stays in the stream for the next reader.
void writeFogParams(const SFogParams& record, std::FILE* file) {
    std::fprintf(file, "fogR,fogG,fogB\n");
    std::fprintf(file, "%d,%d,%d\n", record.colorIndex[0], record.colorIndex[1],
                 record.colorIndex[2]);
    std::fprintf(file, "fogVel\n");
    std::fprintf(file, "%f,%f,%f\n", double(record.velocity[0]), double(record.velocity[1]),
                 double(record.velocity[2]));
    // No label goes before this line, because the reader goes straight from the velocity to these
    // two numbers.
    std::fprintf(file, "%f,%f\n", double(record.ceiling), double(record.density));
    std::fprintf(file, "%f\n", double(record.temperature));
}
