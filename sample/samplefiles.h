// samplefiles.h - the generated files of the sample program folder, made in memory by the
// content modules and written out by gensample.
#pragma once

#include <string>
#include <vector>

struct SSampleFile {
    std::string path;    // place in the program folder, '/'-separated ("art/fangs.raw")
    std::string bytes;   // the whole file
};

using SampleFiles = std::vector<SSampleFile>;

inline void addSampleFile(SampleFiles& files, std::string path, std::string bytes) {
    files.push_back({std::move(path), std::move(bytes)});
}
