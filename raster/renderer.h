// renderer.h - CMorvexRenderer, the single object through which the scene code draws in 3D.
//
// It holds a little state of its own, forwards camera, matrix, window, projection and lighting
// calls to the fixed-point core (fixedmath.h, lighting.h), turns each polygon draw call into the
// three rasteriser settings (mode word, vertex format, span routine; spanfill.h) and hands the
// polygon's pool indices to clipAndFillPoly, which picks a clipper or a direct scan conversion.
// It also captures up to 5000 triangles for depth-sorted drawing, draws whole facet lists and
// answers depth-visibility queries by counting pixels.
//
// Units: world positions given as floats become fixed point by x 256, radians become 16-bit
// angles by x 32768 / pi (pi = 3.1415926535); every float-to-fixed conversion truncates toward
// zero. Rotation entries are 16.16.
//
// Records (32-bit words):
// - index polygon: word 0 (not read), word 1 the vertex count n, words 2..5 the face plane
//   (isFacing), then n pool indices;
// - UV face: words 0..5 as above, then n triples (pool index, u, v) with 16.16 texel
//   coordinates; a 60-byte triangle is a UV face of 3 entries, a 72-byte face one of 3 or 4;
// - SPackedTriangle: three 16-bit indices, three u and three v in 8.8 (loaded << 8).
// A face drawn through these calls has at most 16 vertices (more, fewer than 3, or an index
// outside the vertex pool draws nothing).
//
// Fatal reports (with this module's file and line): "Ortho isn't supported any more",
// "CMorvexRenderer::clipAndFillPoly - Bad projection mode", "Can't use morvexZFacetCount in
// shadow mode!", "CMorvexRenderer::morvexGZFacetList - Too many visible faces at once : %d",
// "Can't capture this type of face!", "CMR::captureFace - too many faces captured",
// "CMR::texture - Too many captured textures". Main thread only; draw calls must not be
// interleaved.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"
#include "raster/pipeline3d.h"
#include "raster/spanfill.h"
#include "raster/texturecache.h"

// SPackedTriangle (18 bytes) is defined with the driver interface (raster/driverabi.h).

// One captured triangle (32 bytes).
struct SCapturedTriangle {
    int32_t textureSlot;   // captured-texture slot current at capture (-1: none)
    int32_t mode;          // mode word
    int32_t key;           // smallest camera depth of the three vertices
    SPackedTriangle triangle;
};
static_assert(sizeof(SCapturedTriangle) == 32, "a captured triangle is 32 bytes");

constexpr int MAX_CAPTURED_TRIANGLES = 5000;
constexpr int MAX_CAPTURED_TEXTURES = 100;
constexpr int MAX_FACE_VERTICES = 16;       // the index scratch
constexpr int MAX_LISTED_FACES = 2000;      // facet-list records sent to a driver at once
constexpr int32_t MODE_DEFAULT = -1;        // a draw call's mode -1 means 717
constexpr int32_t MODE_LIT_TEXTURED = 717;  // textured, Gouraud, fog, Z test, Z write, RGB

// The mode words of the renderer's calls.
constexpr int32_t MODE_DEPTH_POLY = 192;           // Z test and write
constexpr int32_t MODE_FLAT_SHADED = 144;          // Z write, flat
constexpr int32_t MODE_UNLIT_TEXTURED = 193;
constexpr int32_t MODE_TRUE_COLOR = 1;
constexpr int32_t MODE_TEXTURED_NO_ZWRITE = 65;
constexpr int32_t MODE_TRANSLUCENT_UNLIT = 195;
constexpr int32_t MODE_VERTEX_ALPHA_Z = 999;
constexpr int32_t MODE_TRANSLUCENT_Z = 743;
constexpr int32_t MODE_VERTEX_ALPHA_ZTEST = 871;
constexpr int32_t MODE_TRANSLUCENT_ZTEST = 615;
constexpr int32_t MODE_VERTEX_ALPHA_NO_Z = 807;
constexpr int32_t MODE_SPAN_FUNC = 196;             // Gouraud, Z test, Z write

class CMorvexRenderer {
public:
    // Fields, in this order.
    SVertex48* vertexPool;   // the global vertex pool; every index is an index into it
    int32_t shadowMode;      // draw calls write 16-bit depth with the shadow spans
    int32_t projectionMode;  // 0 = perspective, the only mode that draws
    int32_t faceCulling;     // object-space facing test before drawing (initially 1)
    int32_t clipping;        // polygons may need clipping (initially 1)
    uint32_t viewSlot;       // view slot << 24: top byte of software colour words
    int32_t mirrored;        // reverses the screen winding test (at the next setScreenCulling)
    int32_t captureMode;     // 0 draw at once, 1 capture back to front, 2 front to back
    int32_t keepUVs;         // draw calls leave the pool's u and v alone (public)
    int32_t xScaleRecip;     // 16.16: 2^32 / projection scale (setCameraMatrix)
    int32_t yScaleRecip;     // 16.16: (window width / height) / projection scale

    CMorvexRenderer();
    CMorvexRenderer(const CMorvexRenderer&) = delete;
    CMorvexRenderer& operator=(const CMorvexRenderer&) = delete;

    // --- State ---------------------------------------------------------------------------------
    void setProjectionMode(int32_t mode);     // mode 1 is fatal
    void setFaceCulling(int32_t on);
    // Screen winding state: 0 off, else 2 mirrored / 1 not; faceCulling := !on.
    void setScreenCulling(int32_t on);
    void setMirrored(int32_t on);
    void setClipping(int32_t on);             // also the converters' gRaster.clippingFlag
    void setShadowMode(int32_t on);           // also gRaster.shadowModeFlag
    int32_t getShadowMode() const;
    void setAdditive(int32_t on);             // setAdditiveFlag
    void setShade(int32_t level);             // setShadeLevel, level 0..0xFFFF
    void setShadeFloat(float x);              // level = x * 65535
    void setViewSlot(int32_t slot);
    int32_t getViewSlot() const;
    // Colour word r << 16 | g << 8 | b (at 32 bits per pixel the display's channel positions),
    // the view slot as top byte in software; becomes the screen's current colour.
    void setColor(int r, int g, int b);
    void setLineColor(int32_t colour);

    // --- Camera, matrix, window ----------------------------------------------------------------
    void setCameraPositionFixed(const int32_t* position);
    void setCameraPosition(const CVector& position);
    void setCameraAnglesFixed(const int32_t* angles);
    void setCameraAngles(const CVector& angles);
    void setCameraMatrix(const CMatrix& m);
    void getCameraPositionFixed(int32_t* out) const;
    void getCameraPosition(CVector& out) const;
    void getCameraAnglesFixed(int32_t* out) const;
    void getCameraAngles(CVector& out) const;    // x, z, y of the fixed angles
    void translateFixed(const int32_t* position);
    void translate(const CVector& position);
    void pushTransformFixed(const int32_t* angles, const int32_t* position);  // position or null
    void pushTransform(const CVector& angles, const CVector* position);       // position or null
    void pushMatrix();
    void popTransform();
    void pushWindow(int x, int y, int width, int height);
    void popWindow();
    void setZoom(float lens);
    float getZoom() const;
    void setProjectionScale(float x);
    // 36 words: projection (x scale, y scale, x centre, y centre), view position (3), view
    // angles (3), window (left, right, top, bottom), eye (3), view rotation (9), its inverse (9),
    // projection scale.
    static constexpr int VIEW_STATE_WORDS = 36;
    void saveViewState(int32_t* out) const;
    void restoreViewState(const int32_t* in);

    // --- Lighting ------------------------------------------------------------------------------
    void setAmbient(float x);
    void setLightVectorFixed(const int32_t* v);
    void setLightVector(const CVector& v);
    void shadeVertex(int index, const int32_t* normal);

    // --- Polygons ------------------------------------------------------------------------------
    void drawDepthPoly(const int32_t* poly);
    void drawDepthFace(const int32_t* face);
    void drawFlatShadedFace(const int32_t* face);
    int32_t morvexZFacetCount(const int32_t* face);   // pixels passing the depth test
    int isFaceVisible(const int32_t* poly);            // sampled count >= threshold
    void drawUnlitTexturedFace(const int32_t* face);
    void drawTrueColorPoly(const int32_t* poly);
    void drawPolygon(const int32_t* poly, int32_t mode);
    void drawFace(const int32_t* face, int32_t mode);
    void drawTriangle(const SPackedTriangle* triangle, int32_t mode);
    void drawLitTexturedPoly(const int32_t* poly);
    void drawLitTexturedFace(const int32_t* face);
    void drawLitTriangle(const SPackedTriangle* triangle);
    void drawTexturedFaceNoZWrite(const int32_t* face);
    void drawTranslucentUnlitFace(const int32_t* face);
    void drawVertexAlphaPolyZ(const int32_t* poly);
    void drawVertexAlphaFaceZ(const int32_t* face);
    void drawTranslucentPolyZ(const int32_t* poly);
    void drawTranslucentFaceZ(const int32_t* face);
    void drawVertexAlphaPoly(const int32_t* poly);
    void drawVertexAlphaFace(const int32_t* face);
    void drawTranslucentPoly(const int32_t* poly);
    void drawTranslucentFace(const int32_t* face);
    void drawVertexAlphaPolyNoZ(const int32_t* poly);
    void drawVertexAlphaFaceNoZ(const int32_t* face);

    // Dispatch of one polygon whose settings are made: a clipper or a direct scan conversion.
    void clipAndFillPoly(int count, const int32_t* indices);
    // Index polygon scan-converted with the caller's span routine (mode 196, format 6, second
    // clipper); nothing in shadow mode.
    void fillPolyWithSpanFunc(const int32_t* poly, SpanRoutine span);
    // count polygons of 16-bit indices, each in a slot of stride entries, ended early by 0xFFFF.
    void drawIndexedPolygons(const uint16_t* indices, int count, int stride, int32_t mode);

    // Lists: 60-byte triangles, 72-byte faces, packed triangles. Captured while capturing,
    // otherwise drawn through the facet-list path.
    void drawTriangleList(const int32_t* list, int count, int32_t mode);
    void drawFaceList(const int32_t* list, int count, int32_t mode);
    void morvexGZFacetList(const int32_t* list, int count, int strideBytes, int32_t mode);
    void morvexGZTriangleList(const SPackedTriangle* list, int count, int32_t mode);

    // --- Capture -------------------------------------------------------------------------------
    void beginCapture(int32_t frontToBack);
    void captureFace(const SPackedTriangle* triangle, int32_t mode);
    void captureFaceRecord(const int32_t* face, int32_t mode);
    void captureTriangle(const int32_t* record, int32_t mode);
    void flushCapture();
    int32_t capturedCount() const;

    // --- Textures ------------------------------------------------------------------------------
    void texture(STextureRef* ref);
    void refreshTexture(STextureRef* ref);
    void updateTexture(STextureRef* ref, const uint8_t* palette);

    // --- Queries and lines ---------------------------------------------------------------------
    // 0 for an off-screen vertex. Otherwise (normal mode) its depth becomes the reciprocal and
    // it is visible when the Z buffer value at its pixel is not greater than that. In shadow
    // mode the vertex keeps its plain depth and is visible when that depth, taken unsigned, is
    // not greater than the 16-bit depth-map entry at its pixel (smaller = nearer).
    int isPointVisible(SVertex48* vertex);
    // Clipped 3D line between two pool vertices (copies are taken) in the line colour; uses pool
    // entries 19998 and 19999.
    void drawLine3D(const SVertex48& a, const SVertex48& b);

private:
    int32_t mLineColor;
};

// The single renderer (built at static initialisation, never freed).
extern CMorvexRenderer* const gRenderer;
