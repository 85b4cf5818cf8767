// vphimport.cpp - the skeleton editor's skin-weight import: a binary VPH file binds each LOD-0
// vertex of a deformable model to one bone of a bone structure, or to a bone blended with its
// parent.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "editors/skeletal/bonestructure.h"
#include "skeletal/deformable.h"
#include "ui/edtools.h"

// Replaces the bone binding of a model's LOD-0 vertices with one read from a binary file. The file
// is loaded whole and walked in order by CVphReader, which stops the program when a field would
// pass the end. Link names come first and are turned into bone numbers; each vertex record then
// selects a link, and so a bone, which is used alone or blended with its parent. Finally the
// vertex's model position is converted into the space of each bone it is bound to.
constexpr int32_t MAX_VPH_LINKS = 200;
constexpr int32_t VPH_LINK_NAME_SIZE = 50; // bytes of a link name, NUL included

// The link names of the last file read, in file order.
char gVphLinkNames[MAX_VPH_LINKS][VPH_LINK_NAME_SIZE];

namespace {

constexpr size_t VPH_HEADER_BYTES = 54;
// Bytes that follow each link name. A link with a 5-byte name takes 4 + 5 + 258 = 267 bytes in the
// file.
constexpr size_t VPH_LINK_TAIL_BYTES = 258;
constexpr size_t VPH_BEFORE_VERTICES_BYTES = 48;
constexpr size_t VPH_VERTEX_BYTES = 32;

// The whole file in memory, read field by field (little-endian) with every length checked
// against its end.
class CVphReader {
public:
    // Only the pointer to the path is kept, for the error texts, so the string must outlive the
    // reader.
    CVphReader(std::vector<uint8_t> bytes, const char* path) : mBytes(std::move(bytes)), mPath(path) {}
    void skip(size_t count, const char* what) {
        need(count, what);
        mAt += count;
    }
    int32_t int32(const char* what) {
        need(4, what);
        // Each byte is widened to unsigned before shifting, since shifting a byte of 128 or more
        // by 24 would overflow an int. The bytes 1, 2, 0, 0 give 513.
        const uint32_t v = uint32_t(mBytes[mAt]) | uint32_t(mBytes[mAt + 1]) << 8 |
                           uint32_t(mBytes[mAt + 2]) << 16 | uint32_t(mBytes[mAt + 3]) << 24;
        mAt += 4;
        return int32_t(v);
    }
    float float32(const char* what) {
        const int32_t bits = int32(what);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // The result points into the reader's own buffer, so it is valid only while the reader lives,
    // and it has no terminating NUL.
    const uint8_t* bytes(size_t count, const char* what) {
        need(count, what);
        const uint8_t* p = mBytes.data() + mAt;
        mAt += count;
        return p;
    }
    size_t position() const { return mAt; }
    // Does no check of its own: callers pass 0 or an earlier position(), which keeps mAt within
    // the buffer as need() requires.
    void seek(size_t at) { mAt = at; }

private:
    void need(size_t count, const char* what) {
        // Comparing with the bytes left, rather than adding to mAt, cannot wrap for a huge count.
        // With 100 bytes and mAt at 96, a count of 4 passes and 5 stops.
        if (count > mBytes.size() - mAt)
            gtfo("CDeformableModel::importVertexAssignmentsVPH - %s ends inside %s", mPath, what);
    }
    std::vector<uint8_t> mBytes;
    const char* mPath;
    size_t mAt = 0;
};

} // namespace

void CDeformableModel::importVertexAssignmentsVPH(const char* path, const CBoneStructure& bones) {
    gEdTools->showStatus("Importing vertex assignments from %s...", path);
    std::FILE* file = DEBUG_FOPEN(path, "rb");
    if (!file) gtfo("CDeformableModel::importVertexAssignmentsVPH can't open %s", path);
    std::vector<uint8_t> data;
    uint8_t chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        data.insert(data.end(), chunk, chunk + n);
    DEBUG_FCLOSE(file);
    CVphReader in(std::move(data), path);

    // The link count sits at offset 2 inside the 54-byte header. Going back to 0 and skipping the
    // header whole leaves the reader at 54, whatever was read from within.
    in.skip(2, "its header");
    const int32_t linkCount = in.int32("its header");
    in.seek(0);
    in.skip(VPH_HEADER_BYTES, "its header");
    if (linkCount > MAX_VPH_LINKS)
        gtfo("Too many links in %s: %d, max is %d", path, linkCount, MAX_VPH_LINKS);
    if (linkCount < 0)
        gtfo("CDeformableModel::importVertexAssignmentsVPH - %s has a negative link count %d",
             path, linkCount);
    int32_t linkBone[MAX_VPH_LINKS];
    for (int32_t l = 0; l < linkCount; ++l) {
        const int32_t length = in.int32("a link name's length");
        if (length < 0)
            gtfo("CDeformableModel::importVertexAssignmentsVPH - %s ends inside a link name", path);
        const uint8_t* name = in.bytes(size_t(length), "a link name");
        // Names longer than the slot are cut to its 49 characters.
        std::memset(gVphLinkNames[l], 0, VPH_LINK_NAME_SIZE);
        copyStringN(gVphLinkNames[l], VPH_LINK_NAME_SIZE, reinterpret_cast<const char*>(name),
                    size_t(length));
        // A name the structure lacks gives a negative bone, which is accepted here. It becomes
        // fatal only when a vertex uses that link.
        linkBone[l] = bones.findBone(gVphLinkNames[l]);
        in.skip(VPH_LINK_TAIL_BYTES, "a link record");
    }
    in.skip(4, "the block after the links");
    const int32_t skipped = in.int32("the block after the links");
    if (skipped < 0)
        gtfo("CDeformableModel::importVertexAssignmentsVPH - %s ends inside the block after the "
             "links", path);
    in.skip(size_t(skipped), "the block after the links");
    in.skip(VPH_BEFORE_VERTICES_BYTES, "the block before the vertices");
    const int32_t vertices = in.int32("the vertex count");
    // Fewer vertices leave the rest as they were; more would write past the list.
    if (vertices < 0 || vertices > vertexCount[0])
        gtfo("CDeformableModel::importVertexAssignmentsVPH - %s describes %d vertices, the model "
             "has %d", path, vertices, vertexCount[0]);
    // Bone 0 is the default binding, so even a file without links needs at least one bone.
    if (vertices > 0 && bones.boneCount == 0)
        gtfo("CDeformableModel::importVertexAssignmentsVPH - no bones to bind %s to", path);

    CXform inverseWorld[MAX_BONE_STRUCTURE_BONES];
    // The inverses take model space to bone space and are computed once per bone, not once per
    // vertex.
    for (int32_t b = 0; b < bones.boneCount; ++b) inverseWorld[b] = bones.bones[b].world.inverse();
    for (int32_t v = 0; v < vertices; ++v) {
        // Three fields are picked out of the 32-byte record, at offsets 0, 16 and 20. Returning to
        // its start and skipping it whole puts the next record exactly 32 bytes on.
        const size_t start = in.position();
        const int32_t firstLink = in.int32("a vertex record");
        in.skip(12, "a vertex record");
        const int32_t secondLink = in.int32("a vertex record");
        const float blend = in.float32("a vertex record");
        in.seek(start);
        in.skip(VPH_VERTEX_BYTES, "a vertex record");

        // The sign of the second link picks the case. With first link 3, a second link of 5
        // selects link 5, -1 selects link 3, and 0 binds to bone 0 without using a link.
        int32_t bone = 0;
        if (secondLink != 0) {
            const int32_t link = secondLink > 0 ? secondLink : firstLink;
            if (link < 0 || link >= linkCount)
                gtfo("CDeformableModel::importVertexAssignmentsVPH - vertex %d of %s uses link %d, "
                     "the file has %d", v, path, link, linkCount);
            bone = linkBone[link];
            if (bone < 0)
                gtfo("vertex %d is influenced by bone %s, but this bone isn't in the .BON file!",
                     v, gVphLinkNames[link]);
        }
        SVert& vert = vertexList[0][v];
        // On entry boneLocal[0] must hold the model-space position. It is copied out first,
        // because the reset below clears it and the final loop fills it with a bone-space one.
        const CVector modelPosition = vert.boneLocal[0];
        vert = SVert();
        const int32_t parent = bones.bones[bone].parent;
        // A parent of bone 0 is not blended in, so a direct child of bone 0 takes the full weight,
        // as does any vertex whose second link is not positive.
        if (secondLink > 0 && parent > 0) {
            // The cube moves weight towards the parent while the two still sum to 1: a blend of
            // 0.5 gives the bone 0.125 and the parent 0.875.
            const float b3 = blend * blend * blend;
            vert.boneCount = 2;
            vert.boneIndex[0] = uint8_t(bone);
            vert.weight[0] = b3;
            vert.boneIndex[1] = uint8_t(parent);
            vert.weight[1] = 1.0f - b3;
        } else {
            vert.boneCount = 1;
            vert.boneIndex[0] = uint8_t(bone);
            vert.weight[0] = 1.0f;
        }
        for (int i = 0; i < vert.boneCount; ++i)
            inverseWorld[vert.boneIndex[i]].transformPoint(vert.boneLocal[i], modelPosition);
    }
    gEdTools->showStatus("Imported vertex assignments from %s OK", path);
}
