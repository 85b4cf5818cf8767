// replay.h - shared by the replay tests of binary formats: seeded damage to a good file, and
// each input run to its end or to a fatal stop, in this process (runInProcess, as the fuzz
// targets run theirs; runInProcessReporting also checks the stop's text) or in a child process
// of its own (runChild, for what only a child shows: its exit status, its standard error).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/fatalstop.h"
#include "tests/support/testhome.h"

namespace replay {

// Damaged copies of `good`: for each field offset, a copy with each of `values` written there as
// a little-endian 32-bit word (cut at the end of the file); then `count` copies with 1 to 4
// random edits (a byte replaced, a bit flipped, 1 to 8 bytes erased, the copy cut) at offsets
// below `window`, drawn from a std::mt19937 seeded with `seed`.
inline std::vector<std::string> damagedCopies(const std::string& good,
                                              const std::vector<size_t>& fields,
                                              const std::vector<uint32_t>& values, uint32_t seed,
                                              int count, size_t window = SIZE_MAX) {
    std::vector<std::string> inputs;
    for (size_t at : fields) {
        for (uint32_t v : values) {
            std::string s = good;
            for (int i = 0; i < 4 && at + size_t(i) < s.size(); ++i)
                s[at + size_t(i)] = char(v >> (8 * i));
            inputs.push_back(s);
        }
    }
    std::mt19937 rng(seed);
    for (int i = 0; i < count; ++i) {
        std::string s = good;
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits && !s.empty(); ++e) {
            const size_t at = rng() % std::min(s.size(), window);
            switch (rng() % 4) {
            case 0:
                s[at] = char(rng());
                break;
            case 1:
                s[at] = char(s[at] ^ (1 << (rng() % 8)));
                break;
            case 2:
                s.erase(at, 1 + rng() % 8);
                break;
            case 3:
                s.resize(at);
                break;
            }
        }
        inputs.push_back(s);
    }
    return inputs;
}

// Runs body in a forked child with its standard error captured, as a run of the program would
// end (the real fatal report ends it with exit code 1): expects no signal and no sanitizer
// report. Returns the run.
inline testhome::SChildRun runChild(const std::function<void()>& body, const std::string& what) {
    const testhome::SChildRun run = testhome::runForked([&] {
        body();
        return 0;
    });
    const std::string& err = run.err;
    EXPECT_TRUE(run.exitCode >= 0 && run.exitCode < 128) << what << " died by a signal\n" << err;
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << what << "\n" << err;
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << what << "\n" << err;
    return run;
}

// Runs body in this process, as a child would run it: returns 0 when it returned and 1 when
// the fatal report stopped it (afterStop then lets go of globals that point into what body
// built; every block and file it took through the debug allocator is released). A crash or a
// sanitizer report ends the test program, which fails the test. Hundreds of inputs take seconds
// this way, where a child process each takes minutes under the sanitizers.
inline int runInProcess(const std::function<void()>& body,
                        const std::function<void()>& afterStop = {}) {
    return fatalstop::runUntilStop(body, afterStop) ? 0 : 1;
}

// As runInProcess; a fatal stop must say `report` in its message (the text after "Fatal: " in
// the report a program run would write). Returns 0 or 1 as runInProcess.
inline int runInProcessReporting(const std::string& report, const std::function<void()>& body,
                                 const std::function<void()>& afterStop = {}) {
    const int code = runInProcess(body, afterStop);
    const fatalstop::SStopText& stop = fatalstop::lastStop();
    if (code == 1) {
        EXPECT_NE(std::string(stop.message).find(report), std::string::npos)
            << "stopped with \"" << stop.message << "\" (" << stop.reason << ")";
    }
    return code;
}

// How the inputs of a replay ended.
struct SOutcomes {
    int finished = 0, stopped = 0;
};

// What a replay does besides running each input: afterStop as in runInProcess, and the text
// every fatal stop must say (empty: any).
struct SReplayOptions {
    std::function<void()> afterStop;
    std::string report;
};

// Replays `count` inputs in this process: put(i) writes input i where body reads it, then body
// runs to its end or to a fatal stop (runInProcessReporting). The first input that stopped runs
// once more in a forked child, for what only a child shows: the real fatal report over what the
// input left (its record, the display and sound taken down) ends the program with exit code 1,
// the same message on standard error and no sanitizer report. `what` names the inputs in
// failures.
inline SOutcomes replayAll(const std::string& what, size_t count,
                           const std::function<void(size_t)>& put,
                           const std::function<void()>& body, const SReplayOptions& options = {}) {
    SOutcomes outcomes;
    size_t firstStopped = count;
    std::string firstMessage;
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(what + " input " + std::to_string(i));
        put(i);
        if (runInProcessReporting(options.report, body, options.afterStop) == 0) {
            ++outcomes.finished;
            continue;
        }
        ++outcomes.stopped;
        if (firstStopped == count) {
            firstStopped = i;
            firstMessage = fatalstop::lastStop().message;
        }
    }
    if (firstStopped < count) {
        const std::string name = what + " input " + std::to_string(firstStopped) + " in a child";
        put(firstStopped);
        const testhome::SChildRun run = runChild(body, name);
        EXPECT_EQ(run.exitCode, 1) << name << "\n" << run.err;
        EXPECT_NE(run.err.find("Fatal: " + firstMessage), std::string::npos) << name << "\n"
                                                                             << run.err;
    }
    return outcomes;
}

// replayAll over `inputs`, each written in turn to `path` (a testhome file path).
inline SOutcomes replayFiles(const std::string& what, const std::string& path,
                             const std::vector<std::string>& inputs,
                             const std::function<void()>& body,
                             const SReplayOptions& options = {}) {
    return replayAll(
        what, inputs.size(), [&](size_t i) { testhome::writeFile(path, inputs[i]); }, body,
        options);
}

} // namespace replay
