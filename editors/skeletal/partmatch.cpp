// partmatch.cpp - matching model triangles to segmented faces by corner distance, with the
// better score keeping a contested face.
#include "editors/skeletal/partmatch.h"

#include <cmath>

// Pairs model triangles with scene faces by geometry alone and settles contested faces by score.
// matchModelTriangles tries a triangle against the faces in three rotations, and partMatchScore
// rates each pairing by its corner distances. The normals, built beforehand with partMatchNormal,
// enter only as a weight. The faces' match fields carry the result and also name the holder that
// must be outscored, so they have to start at -1.
CVector partMatchNormal(const CVector& a, const CVector& b, const CVector& c) {
    const CVector e1(b.x - a.x, b.y - a.y, b.z - a.z), e2(c.x - b.x, c.y - b.y, c.z - b.z);
    const CVector n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                    e1.x * e2.y - e1.y * e2.x);
    const float length = n.length();
    if (!(length > 0.0f)) return CVector(0, 0, 0);
    return CVector(n.x / length, n.y / length, n.z / length);
}

double partMatchScore(const SModelTri& tri, const CVector* faceCorners, int rotation,
                      double weight) {
    double sum = 0.0;
    for (int j = 0; j < 3; ++j) {
        const CVector& f = faceCorners[j];
        const CVector& t = tri.corner[(rotation + j) % 3];
        const float dx = f.x - t.x, dy = f.y - t.y, dz = f.z - t.z;
        if (std::fabs(dx) > PART_MATCH_REACH || std::fabs(dy) > PART_MATCH_REACH ||
            std::fabs(dz) > PART_MATCH_REACH)
            return -1.0;
        const double d2 = double(dx) * dx + double(dy) * dy + double(dz) * dz;
        // Cubing lets one far corner outweigh several near ones: an offset of 0.1 adds 0.000001,
        // one of 0.2 adds 0.000064.
        sum += d2 * d2 * d2;
    }
    return weight * sum;
}

void matchModelTriangles(std::vector<SSegFace>& faces, const std::vector<CVector>& sceneVerts,
                         const std::vector<SModelTri>& tris,
                         void (*progress)(int32_t done, int32_t total)) {
    const int32_t triCount = int32_t(tris.size());
    std::vector<double> bestScore(tris.size(), PART_MATCH_NO_SCORE);
    for (int32_t t = 0; t < triCount; ++t) {
        if (progress) progress(t, triCount);
        int32_t r = t;
        for (;;) {
            const SModelTri& tri = tris[size_t(r)];
            // A displaced triangle comes back here with its old score, which would reject any
            // worse face, so the score starts over.
            bestScore[size_t(r)] = PART_MATCH_NO_SCORE;
            int32_t bestFace = -1;
            for (size_t f = 0; f < faces.size(); ++f) {
                const SSegFace& face = faces[f];
                if (face.kind != SEG_FACE_TRIANGLE) continue;
                const CVector corners[3] = {sceneVerts[size_t(face.index[0])],
                                            sceneVerts[size_t(face.index[1])],
                                            sceneVerts[size_t(face.index[2])]};
                // With unit normals the weight runs from 3 for equal directions to 5 for opposite
                // ones, and is 4 when a normal is zero. It stays positive, so a negative score can
                // only mean out of reach.
                const double weight = 4.0 - (double(tri.normal.x) * face.normal.x +
                                             double(tri.normal.y) * face.normal.y +
                                             double(tri.normal.z) * face.normal.z);
                for (int rotation = 0; rotation < 3; ++rotation) {
                    const double score = partMatchScore(tri, corners, rotation, weight);
                    if (score < 0.0 || score > bestScore[size_t(r)]) continue;
                    // Only a strictly better score takes a face from its holder. Each takeover
                    // lowers that face's score, which is what ends the chain of displaced
                    // triangles.
                    if (face.match < 0 || bestScore[size_t(face.match)] > score) {
                        bestFace = int32_t(f);
                        bestScore[size_t(r)] = score;
                    }
                }
            }
            if (bestFace < 0) break; // unmatched
            const int32_t previous = faces[size_t(bestFace)].match;
            faces[size_t(bestFace)].match = r;
            if (previous < 0) break;
            r = previous; // the displaced triangle looks again
        }
    }
}
