// keyframedtools.cpp - the keyframed model tools that keep the part structure valid: checking
// the parts, removing broken, repeated and unused pieces, welding vertices that stay together in
// every frame, merging triangle pairs into quads, and sorting the polygons by texture.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "scene/models/keyframedmodel.h"
#include "ui/edtools.h"

namespace {

constexpr int32_t PROGRESS_THRESHOLD = 2000; // more vertices or polygons open a progress window
constexpr int32_t PROGRESS_STEP = 256;       // updated every so many
constexpr double ANGLE_SUM_MIN = 6.274458660740278;  // 2 pi - pi / 360
constexpr double ANGLE_SUM_MAX = 6.2919119532597225; // 2 pi + pi / 360
constexpr const char* REDUCER_BUG = "Vertex reducer bug or CKeyFramedModel corruption!";

// The corner count as far as the polygon record holds corners.
int cornersOf(const SKeyFramedPoly& poly) {
    return std::clamp(poly.cornerCount, 0, KFM_MAX_CORNERS);
}

// Polygon `to` takes polygon `from` with its texture index and opacity.
void movePoly(CKeyFramedModel& m, int32_t to, int32_t from) {
    if (to == from) return;
    m.polys[to] = m.polys[from];
    m.polyTexture[to] = m.polyTexture[from];
    if (m.envMapOpacity) m.envMapOpacity[to] = m.envMapOpacity[from];
}

// Keeps, part by part and in order, the polygons for which keep(index, first polygon of its
// part) answers true; the parts' and the model's polygon counts drop by the removed ones.
template <typename Keep>
void compactPolys(CKeyFramedModel& m, Keep keep) {
    int32_t read = 0, write = 0;
    for (int32_t part = 0; part < m.partCount; ++part) {
        const int32_t end = read + m.parts[part].polyCount;
        const int32_t firstKept = write;
        for (; read < end; ++read) {
            if (!keep(read, firstKept, write)) continue;
            movePoly(m, write++, read);
        }
        m.parts[part].polyCount = write - firstKept;
    }
    m.polyCount = write;
}

// Vertex normals after a change of the vertices; only single-frame models keep them.
void refreshNormals(CKeyFramedModel& m) {
    if (m.frameCount == 1) m.calcNormals();
}

// The same vertex indices in the same cyclic order, from any starting corner.
bool sameCycle(const SKeyFramedPoly& a, const SKeyFramedPoly& b) {
    const int n = cornersOf(a);
    if (n != cornersOf(b)) return false;
    for (int start = 0; start < n; ++start) {
        int k = 0;
        while (k < n && b.corner[(start + k) % n][0] == a.corner[k][0]) ++k;
        if (k == n) return true;
    }
    return n == 0;
}

bool repeatsVertex(const SKeyFramedPoly& poly) {
    const int n = cornersOf(poly);
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            if (poly.corner[a][0] == poly.corner[b][0]) return true;
    return false;
}

struct SVec {
    double x, y, z;
};
SVec operator-(const SVec& a, const SVec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const SVec& a, const SVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
SVec normalised(const SVec& v) {
    const double length = std::sqrt(dot(v, v));
    return length > 0.0 ? SVec{v.x / length, v.y / length, v.z / length} : SVec{0, 0, 0};
}
SVec at(const int32_t* frame, int32_t vertex) {
    const int32_t* p = frame + int64_t(vertex) * 3;
    return {double(p[0]), double(p[1]), double(p[2])};
}

// The sum of the angles at the four corners of the quad, each between the edges to its two
// neighbours.
double quadAngleSum(const int32_t* frame, const int32_t (&quad)[4]) {
    double sum = 0.0;
    for (int j = 0; j < 4; ++j) {
        const SVec here = at(frame, quad[j]);
        const SVec toPrevious = normalised(at(frame, quad[(j + 3) % 4]) - here);
        const SVec toNext = normalised(at(frame, quad[(j + 1) % 4]) - here);
        sum += clampedAcos(dot(toPrevious, toNext));
    }
    return sum;
}

// The progress window of a reducer: opened above PROGRESS_THRESHOLD items, closed at the end.
class CReducerProgress {
public:
    CReducerProgress(const char* title, int32_t total) : mTotal(total) {
        mOpen = total > PROGRESS_THRESHOLD;
        if (mOpen) gEdTools->openPercentageWindow(title);
    }
    ~CReducerProgress() {
        if (mOpen) gEdTools->closeWindow();
    }
    CReducerProgress(const CReducerProgress&) = delete;
    CReducerProgress& operator=(const CReducerProgress&) = delete;
    void at(int32_t done) {
        if (mOpen && done % PROGRESS_STEP == 0)
            gEdTools->updatePercentageWindow(float(done), float(mTotal));
    }

private:
    int32_t mTotal;
    bool mOpen;
};

// A table of count int32 entries from the debug allocator, or the fatal report of the vertex
// tools.
int32_t* auxArray(int64_t count, int32_t vertexCount) {
    void* block = count > 0 && uint64_t(count) <= SIZE_MAX / sizeof(int32_t)
                      ? DEBUG_MALLOC(size_t(count) * sizeof(int32_t))
                      : nullptr;
    if (!block)
        GTFO("CKeyFramedModel::removeUnusedVertices out of memory for auxArray, vertexCount = %d",
             vertexCount);
    return static_cast<int32_t*>(block);
}

} // namespace

double clampedAcos(double x) {
    if (x >= 1.0) return 0.0;
    if (x <= -1.0) return 3.14159265358979323846;
    return std::acos(x);
}

// ---------------------------------------------------------------------------------------------
// Structure and cleanup
// ---------------------------------------------------------------------------------------------

void CKeyFramedModel::validateParts() const {
    int64_t firstVertex = 0, firstPoly = 0;
    for (int32_t part = 0; part < partCount; ++part) {
        const SKeyFramedPart& p = parts[part];
        if (p.vertexCount < 0 || p.polyCount < 0)
            GTFO("CKeyFramedModel partList/mastercount mismatch detected.");
        const int64_t endVertex = firstVertex + p.vertexCount;
        const int64_t endPoly = std::min<int64_t>(firstPoly + p.polyCount, polyCount);
        for (int64_t i = firstPoly; i < endPoly; ++i) {
            const SKeyFramedPoly& poly = polys[i];
            for (int k = 0; k < cornersOf(poly); ++k)
                if (poly.corner[k][0] < firstVertex || poly.corner[k][0] >= endVertex)
                    GTFO("CKeyFramedModel part vertex overlap detected!");
        }
        firstVertex = endVertex;
        firstPoly += p.polyCount;
    }
    if (firstVertex != vertexCount || firstPoly != polyCount)
        GTFO("CKeyFramedModel partList/mastercount mismatch detected.");
}

void CKeyFramedModel::setSinglePart() {
    partCount = 1;
    parts[0].vertexCount = vertexCount;
    parts[0].polyCount = polyCount;
}

void CKeyFramedModel::removeDegeneratePolys() {
    validateParts();
    compactPolys(*this, [this](int32_t i, int32_t, int32_t) { return !repeatsVertex(polys[i]); });
    validateParts();
}

void CKeyFramedModel::removeDuplicatePolys() {
    validateParts();
    // The kept polygons of the part so far lie at first .. write - 1: a later copy matches one of
    // them whenever it matches any earlier polygon of the part.
    compactPolys(*this, [this](int32_t i, int32_t first, int32_t write) {
        for (int32_t j = first; j < write; ++j)
            if (sameCycle(polys[j], polys[i])) return false;
        return true;
    });
    validateParts();
}

void CKeyFramedModel::removeUnusedVertices() {
    gEdTools->showStatus("Removing unused vertices...");
    validateParts();
    if (vertexCount < 1 || frameCount < 1) return;
    int32_t* newIndex = auxArray(vertexCount, vertexCount);
    std::fill(newIndex, newIndex + vertexCount, -1);
    for (int32_t i = 0; i < polyCount; ++i)
        for (int k = 0; k < cornersOf(polys[i]); ++k) newIndex[polys[i].corner[k][0]] = 0;
    int32_t used = 0;
    for (int32_t v = 0; v < vertexCount; ++v)
        if (newIndex[v] == 0) newIndex[v] = used++;
    if (used < vertexCount) {
        for (int32_t i = 0; i < polyCount; ++i)
            for (int k = 0; k < cornersOf(polys[i]); ++k)
                polys[i].corner[k][0] = newIndex[polys[i].corner[k][0]];
        // Every kept position moves to an earlier or the same place, so one forward pass does.
        for (int64_t f = 0; f < frameCount; ++f)
            for (int32_t v = 0; v < vertexCount; ++v) {
                if (newIndex[v] < 0) continue;
                const int32_t* from = positions + (f * vertexCount + v) * 3;
                int32_t* to = positions + (f * used + newIndex[v]) * 3;
                std::memmove(to, from, 3 * sizeof(int32_t));
            }
        vertexCount = used;
        // Each part ends after its largest corner; a part without polygons keeps no vertex.
        int32_t previousEnd = 0, first = 0;
        for (int32_t part = 0; part < partCount; ++part) {
            const int32_t end = first + parts[part].polyCount;
            int32_t largest = -1;
            for (int32_t i = first; i < end; ++i)
                for (int k = 0; k < cornersOf(polys[i]); ++k) {
                    if (polys[i].corner[k][0] < previousEnd) {
                        DEBUG_FREE(newIndex);
                        GTFO("Part vertex overlap detected!");
                    }
                    largest = std::max(largest, polys[i].corner[k][0]);
                }
            parts[part].vertexCount = largest >= 0 ? largest + 1 - previousEnd : 0;
            if (largest >= 0) previousEnd = largest + 1;
            first = end;
        }
    }
    DEBUG_FREE(newIndex);
    validateParts();
    refreshNormals(*this);
}

CVector CKeyFramedModel::polyNormal(int32_t frame, int32_t poly) const {
    const int32_t* positionsOfFrame = getFrameVertices(frame);
    const SKeyFramedPoly& p = polys[poly];
    const SVec a = at(positionsOfFrame, p.corner[0][0]);
    const SVec b = at(positionsOfFrame, p.corner[1][0]);
    const SVec c = at(positionsOfFrame, p.corner[2][0]);
    const SVec ab = b - a, bc = c - b;
    const SVec n = normalised(
        {ab.y * bc.z - ab.z * bc.y, ab.z * bc.x - ab.x * bc.z, ab.x * bc.y - ab.y * bc.x});
    return CVector(float(n.x), float(n.y), float(n.z));
}

void CKeyFramedModel::sortPolysByTexture() {
    validateParts();
    std::vector<int32_t> order;
    std::vector<SKeyFramedPoly> sortedPolys;
    std::vector<int32_t> sortedTextures;
    std::vector<uint8_t> sortedOpacity;
    int32_t first = 0;
    for (int32_t part = 0; part < partCount; ++part) {
        const int32_t count = parts[part].polyCount;
        order.resize(size_t(count));
        std::iota(order.begin(), order.end(), first);
        std::stable_sort(order.begin(), order.end(),
                         [this](int32_t a, int32_t b) { return polyTexture[a] < polyTexture[b]; });
        sortedPolys.clear();
        sortedTextures.clear();
        sortedOpacity.clear();
        for (int32_t i : order) {
            sortedPolys.push_back(polys[i]);
            sortedTextures.push_back(polyTexture[i]);
            if (envMapOpacity) sortedOpacity.push_back(envMapOpacity[i]);
        }
        for (int32_t k = 0; k < count; ++k) {
            polys[first + k] = sortedPolys[size_t(k)];
            polyTexture[first + k] = sortedTextures[size_t(k)];
            if (envMapOpacity) envMapOpacity[first + k] = sortedOpacity[size_t(k)];
        }
        first += count;
    }
    validateParts();
}

// ---------------------------------------------------------------------------------------------
// Reduction
// ---------------------------------------------------------------------------------------------

void CKeyFramedModel::reduceVertices(float tolerance) {
    validateParts();
    if (vertexCount < 1 || frameCount < 1) return;
    removeUnusedVertices();
    if (vertexCount < 1) return;
    const int32_t count = vertexCount;
    // One table holds each vertex's representative, the vertices of a part ordered by their
    // frame-0 x, and each vertex's place in that order.
    int32_t* table = auxArray(int64_t(count) * 3, count);
    int32_t* representative = table;
    int32_t* byX = table + count;
    int32_t* place = table + 2 * int64_t(count);
    std::iota(representative, representative + count, 0);
    CReducerProgress progress("Reducing vertices...", count);

    // In 1/256 units: a pair merges when every frame's squared distance is at most this. A pair
    // whose frame-0 x alone differs by more can never merge, so each vertex looks only at the
    // vertices of its part within that reach in x.
    const double limit = double(tolerance) * double(tolerance) * 65536.0;
    const int64_t frameStride = int64_t(count) * 3;
    auto within = [&](int32_t i, int32_t j) {
        const int32_t* p = positions + int64_t(i) * 3;
        const int32_t* q = positions + int64_t(j) * 3;
        for (int32_t f = 0; f < frameCount; ++f, p += frameStride, q += frameStride) {
            const double dx = double(q[0]) - p[0], dy = double(q[1]) - p[1],
                         dz = double(q[2]) - p[2];
            if (dx * dx + dy * dy + dz * dz > limit) return false;
        }
        return true;
    };
    auto xOf = [&](int32_t v) { return double(positions[int64_t(v) * 3]); };

    int64_t first = 0;
    for (int32_t part = 0; part < partCount; ++part) {
        const int64_t end = first + parts[part].vertexCount;
        if (end > count) {
            DEBUG_FREE(table);
            GTFO("%s", REDUCER_BUG);
        }
        std::iota(byX + first, byX + end, int32_t(first));
        std::sort(byX + first, byX + end, [&](int32_t a, int32_t b) {
            return xOf(a) < xOf(b) || (xOf(a) == xOf(b) && a < b);
        });
        for (int64_t s = first; s < end; ++s) place[byX[s]] = int32_t(s);
        for (int32_t i = int32_t(first); i < end; ++i) {
            progress.at(i);
            if (representative[i] != i) continue;
            const double x = xOf(i);
            auto consider = [&](int32_t j) {
                if (j > i && representative[j] == j && within(i, j)) representative[j] = i;
            };
            for (int64_t s = place[i] + 1; s < end; ++s) {
                const double dx = xOf(byX[s]) - x;
                if (dx * dx > limit) break;
                consider(byX[s]);
            }
            for (int64_t s = int64_t(place[i]) - 1; s >= first; --s) {
                const double dx = x - xOf(byX[s]);
                if (dx * dx > limit) break;
                consider(byX[s]);
            }
        }
        first = end;
    }
    if (first != count) {
        DEBUG_FREE(table);
        GTFO("%s", REDUCER_BUG);
    }
    for (int32_t i = 0; i < polyCount; ++i)
        for (int k = 0; k < cornersOf(polys[i]); ++k)
            polys[i].corner[k][0] = representative[polys[i].corner[k][0]];
    DEBUG_FREE(table);
    validateParts();
    removeUnusedVertices();
    refreshNormals(*this);
}

void CKeyFramedModel::reducePolygons(float angle) {
    validateParts();
    if (polyCount < 1 || frameCount < 1) return;
    removeDegeneratePolys();
    removeDuplicatePolys();
    const double threshold = std::cos(double(angle));
    CReducerProgress progress("Reducing polygons...", polyCount);

    // Merged-away triangles keep their place (corner count 0) until the end, so every part's
    // range stays as it was during the search; the counts drop when they are removed.
    int32_t first = 0;
    for (int32_t part = 0; part < partCount; ++part) {
        const int64_t end = int64_t(first) + parts[part].polyCount;
        if (end > polyCount) GTFO("%s", REDUCER_BUG);
        for (int32_t t1 = first; t1 < end; ++t1) {
            progress.at(t1);
            SKeyFramedPoly& a = polys[t1];
            if (a.cornerCount != 3) continue;
            for (int32_t t2 = t1 + 1; t2 < end; ++t2) {
                SKeyFramedPoly& b = polys[t2];
                if (b.cornerCount != 3 || polyTexture[t2] != polyTexture[t1]) continue;
                if (envMapOpacity && envMapOpacity[t2] != envMapOpacity[t1]) continue;
                // An edge shared in opposite directions: b[i] = a[k], b[i - 1] = a[k + 1]; the
                // first i for each k, the last k that has one.
                int sharedK = -1, sharedI = -1;
                for (int k = 0; k < 3; ++k)
                    for (int i = 0; i < 3; ++i)
                        if (b.corner[i][0] == a.corner[k][0] &&
                            b.corner[(i + 2) % 3][0] == a.corner[(k + 1) % 3][0]) {
                            sharedK = k;
                            sharedI = i;
                            break;
                        }
                if (sharedK < 0) continue;
                const int32_t* quadCorners[4] = {a.corner[sharedK], b.corner[(sharedI + 1) % 3],
                                                 a.corner[(sharedK + 1) % 3],
                                                 a.corner[(sharedK + 2) % 3]};
                const int32_t quad[4] = {quadCorners[0][0], quadCorners[1][0], quadCorners[2][0],
                                         quadCorners[3][0]};
                bool flat = true;
                for (int32_t f = 0; f < frameCount && flat; ++f) {
                    const CVector na = polyNormal(f, t1), nb = polyNormal(f, t2);
                    const double cosine =
                        double(na.x) * nb.x + double(na.y) * nb.y + double(na.z) * nb.z;
                    const double sum = quadAngleSum(getFrameVertices(f), quad);
                    flat = cosine >= threshold && sum >= ANGLE_SUM_MIN && sum <= ANGLE_SUM_MAX;
                }
                if (!flat) continue;
                int32_t merged[4][3];
                for (int c = 0; c < 4; ++c)
                    std::memcpy(merged[c], quadCorners[c], sizeof merged[c]);
                std::memcpy(a.corner, merged, sizeof merged);
                a.cornerCount = 4;
                a.normal[0] = a.normal[1] = a.normal[2] = 0;
                b.cornerCount = 0;
                break;
            }
        }
        first = int32_t(end);
    }
    compactPolys(*this, [this](int32_t i, int32_t, int32_t) { return polys[i].cornerCount >= 3; });
    validateParts();
    removeUnusedVertices();
    refreshNormals(*this);
}

void CKeyFramedModel::reduce(float tolerance, float angle) {
    reduceVertices(tolerance);
    reducePolygons(angle);
}
