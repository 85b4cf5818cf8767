// edgelist_fuzz.cpp - fuzz target of the edge list reader. Input: the edge list file; the
// number of lists asked for is the file's own (when it lies in 1..64, else 1), so that damage
// past the first count is reached. The lists are read, turned, drawn and written back as text.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "tests/fuzz/fuzzsupport.h"
#include "ui/bitmaputil.h"

namespace {

constexpr int MAX_LISTS = 64;

// The lists' edge arrays are freed however the input ends.
struct SLists {
    std::vector<SEdgeList> lists;
    ~SLists() {
        for (SEdgeList& l : lists)
            if (l.edges) DEBUG_FREE(l.edges);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CInput input(data, size);
    const int32_t declared = int32_t(input.u32());
    const int count = declared >= 1 && declared <= MAX_LISTS ? declared : 1;
    fuzz::putFile("art/case.edg", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput([&] {
        fuzz::CScreen screen(64, 48, 16);
        SLists owned;
        owned.lists.resize(size_t(count));
        readEdgeLists("case.edg", owned.lists.data(), count);
        std::vector<uint8_t> pixels(64 * 64, 7);
        for (const SEdgeList& l : owned.lists) {
            drawEdgeLines(l.edges, l.count, 3, -2);
            drawAAEdges(pixels.data(), l.edges, l.count, -4, 5, 64, 64);
        }
        writeEdgeLists("case.txt", owned.lists.data(), count);
        markEdgeEnds(pixels.data(), owned.lists[0].edges, owned.lists[0].count, 64, 64);
        for (const SEdgeList& l : owned.lists) {
            rotateEdges(l.edges, l.count, 64);
            drawAAEdges(pixels.data(), l.edges, l.count, 0, 0, 64, 64);
        }
    });
    return 0;
}

// Edge lists traced from the sample folder's cursor frames, as the editors write them.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    for (const char* name : {"crsr1", "crsrskll4", "flame2"}) {
        const std::string raw = fuzz::sampleFile(std::string("art/") + name + ".raw");
        if (raw.size() != 54 * 55) continue;
        std::vector<SSpanRow> spans(55);
        fuzz::runInput([&] {
            traceSpans(reinterpret_cast<const uint8_t*>(raw.data()), name, spans.data(), 54, 55, 0);
        });
        int32_t count = 0;
        SEdge* edges = nullptr;
        fuzz::runInput(
            [&] { edges = traceEdges(1, spans.data(), nullptr, &count, 54, 55, 3, 3, 8); });
        fuzz::COutput out;
        out.u32(2).u32(uint32_t(count));
        for (int32_t i = 0; i < count; ++i)
            out.u16(uint16_t(edges[i].x0))
                .u16(uint16_t(edges[i].y0))
                .u16(uint16_t(edges[i].x1))
                .u16(edges[i].y1Side);
        out.u32(1).u16(1).u16(2).u16(3).u16(0x8004);
        seeds.push_back(out.bytes());
        if (edges) DEBUG_FREE(edges);
    }
    return seeds;
}
