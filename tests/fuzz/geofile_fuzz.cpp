// geofile_fuzz.cpp - fuzz target of the world geometry reader: each input is data\case.geo, of
// any version (older ones are converted in memory, with the conversion's progress window on the
// headless display, and saved back as version 4). A geometry that loads answers voxel
// queries and the segment, floor and cylinder queries, marks and clears a voxel box and saves; a refused one stops with its report (the end
// of that input), after which the grid is let go.
#include <cstdint>
#include <string>
#include <vector>

#include "scene/world/raytrace.h"
#include "sets/cylinderquery.h"
#include "tests/fuzz/fuzzsupport.h"
#include "tests/scene/world/geometry_testutil.h"
#include "tests/support/testhome.h"

namespace {

void exercise() {
    const CVector lo = gRaytrace.minimum, hi = gRaytrace.maximum;
    const CVector mid((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    (void)gRaytrace.getVoxelFloorHeight(mid);
    (void)gRaytrace.segmentHitsVoxels(lo, hi);
    // The triangle queries over the loaded cubes: segments across the grid both ways, the floor
    // under a point and under a disc, and a cylinder swept across a few cells.
    const CVector cell = gRaytrace.cellSize;
    CVector normal, clipped;
    int32_t ground = 0;
    (void)gRaytrace.traceSegment(lo, hi, &normal, &ground);
    (void)gRaytrace.traceSegment(hi, lo, nullptr, nullptr);
    gRaytrace.clipSegment(clipped, CVector(lo.x, hi.y, mid.z), CVector(hi.x, lo.y, mid.z));
    (void)gRaytrace.isSegmentBlocked(CVector(mid.x, hi.y, lo.z), CVector(mid.x, lo.y, hi.z));
    (void)gRaytrace.getFloorHeight(mid, &ground, &normal);
    (void)gRaytrace.getFloorHeightInRadius(mid, cell.x + cell.z, &ground, &normal);
    SIntersectXZCylinder sweep{};
    CMorvexRaytrace::setupCylinderQuery(sweep, mid.x - cell.x, mid.z - cell.z, 2 * cell.x,
                                        2 * cell.z, 0.5f * (cell.x + cell.z), mid.y - cell.y,
                                        mid.y + cell.y);
    gRaytrace.intersectCylinderXZ(sweep);
    // A box of two voxels a side: its samples stay few whatever voxel size the file gives.
    const CVector v = gRaytrace.voxelSize;
    gRaytrace.addVoxelBox(mid, CVector(0, 0, 0), CVector(-v.x, -v.y, -v.z), v);
    gRaytrace.resetVoxels();
    gRaytrace.save("out.geo");
}

// Lets go of what a stopped load left in the grid.
void letGo() {
    gRaytrace.freeCubeList();
    gRaytrace.freeNewCubeList();
    gRaytrace.freeTriList();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CToolkit::prepare();
    fuzz::putFile("data/case.geo", std::string(reinterpret_cast<const char*>(data), size));
    fuzz::runInput(
        [] {
            fuzz::CToolkit toolkit;
            if (gRaytrace.load("case.geo")) exercise();
        },
        letGo);
    return 0;
}

// A version-4 file of a few random triangles, and a small file of each old version.
std::vector<std::string> fuzzSeeds() {
    geotest::build(geotest::randomTriangles(12, 0, 25, 5, 4));
    gRaytrace.save("seed.geo");
    std::vector<std::string> seeds = {testhome::readFile("data/seed.geo")};
    gRaytrace.freeNewCubeList();
    auto tri = [](float x, float y, float z) {
        CMorvexTriangle t;
        t.set(CVector(x, y, z), CVector(x + 2, y, z), CVector(x, y + 1, z + 2));
        return t;
    };
    for (int32_t version : {1, 2, 3}) {
        std::vector<geotest::SOldCell> cells(2);
        cells[0].tris = {tri(1, 1, 1), tri(3, 4, 2)};
        cells[0].ground = {1, 2};
        cells[0].count = 2;
        for (int i = 0; i < 64; ++i) cells[0].voxels[i] = uint8_t(i * 13);
        seeds.push_back(
            geotest::oldFile(version, 2, 1, 1, CVector(0, 0, 0), CVector(10, 10, 10), cells));
    }
    return seeds;
}
