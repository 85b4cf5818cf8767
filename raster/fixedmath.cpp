// fixedmath.cpp - sine tables, view state, view rotation, matrix and 3D-window stacks, integer
// square root and normalisation of the fixed-point pipeline.
#include "raster/fixedmath.h"

#include <cmath>
#include <cstring>

#include "foundation/gtfo.h"
#include "raster/screen.h"

int32_t gSinTable[SIN_TABLE_SIZE];
int32_t gCosTable[SIN_TABLE_SIZE];

constinit SViewState gView;

namespace {

// What pushMatrix saves and popMatrix restores.
struct SMatrixLevel {
    FixedVector eye;
    FixedVector lightDir;
    FixedMatrix matrix;
};

// What push3DWindow saves and pop3DWindow restores.
struct SWindowLevel {
    FixedVector viewPosition;
    FixedVector viewAngles;
    FixedVector lightDir;
    SProjection projection;
    int32_t projectionScale;
    SClipWindow clipWindow;
};

SMatrixLevel gMatrixStack[MATRIX_STACK_DEPTH];
int gMatrixTop = 0;
SWindowLevel gWindowStack[WINDOW_STACK_DEPTH];
int gWindowCount = 0;

// Sum of three 16.16 products taken in 64 bits and shifted once, kept to 32 bits.
int32_t dot3(int64_t a0, int64_t b0, int64_t a1, int64_t b1, int64_t a2, int64_t b2) {
    // Operands are 32-bit, so each product fits in 63 bits; the sum is formed with wrap-around
    // as the 64-bit multiply-accumulate of the original routines does.
    const uint64_t sum = static_cast<uint64_t>(a0 * b0) + static_cast<uint64_t>(a1 * b1) +
                         static_cast<uint64_t>(a2 * b2);
    return static_cast<int32_t>(static_cast<int64_t>(sum) >> 16);
}

// One integer Newton step toward the square root of n from g (g > 0).
uint64_t newtonStep(uint64_t n, uint64_t g) { return (g + n / g) / 2; }

// True when g is floor(sqrt(n)) or floor(sqrt(n)) + 1: (g - 1)^2 <= n < (g + 1)^2.
bool isRootOrNext(uint64_t n, uint64_t g) {
    const unsigned __int128 wide = n;
    const unsigned __int128 below = static_cast<unsigned __int128>(g - 1) * (g - 1);
    const unsigned __int128 above = static_cast<unsigned __int128>(g + 1) * (g + 1);
    return g >= 1 && below <= wide && wide < above;
}

// Start n / 200 + 2 and six Newton steps. Six steps do not reach the root for large n; then
// the same step continues until the result is floor(sqrt(n)) or that plus one (from above
// the root each step strictly decreases, so this ends).
uint64_t newtonRoot(uint64_t n) {
    uint64_t g = n / 200 + 2;
    for (int step = 0; step < 6; ++step) g = newtonStep(n, g);
    while (!isRootOrNext(n, g)) g = newtonStep(n, g);
    return g;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sine and cosine
// ---------------------------------------------------------------------------------------------

void initSinCosTables() {
    const double pi = 3.1415926535;
    const double step = 0.0078125 * pi;
    for (int i = 0; i < 256; ++i) {
        const double angle = i * step;
        gSinTable[i] = static_cast<int32_t>(65536.0 * std::sin(angle));
        gCosTable[i] = static_cast<int32_t>(65536.0 * std::cos(angle));
    }
    gSinTable[256] = gSinTable[0];
    gCosTable[256] = gCosTable[0];
}

void mathNoop() {}

static int32_t interpolate(const int32_t* table, int32_t angle) {
    const int i = (angle >> 8) & 255;
    const int32_t f = angle & 255;
    return table[i] + ((table[i + 1] - table[i]) * f) / 256;
}

int32_t fixSin(int32_t angle) { return interpolate(gSinTable, angle); }
int32_t fixCos(int32_t angle) { return interpolate(gCosTable, angle); }

// ---------------------------------------------------------------------------------------------
// View state and rotation
// ---------------------------------------------------------------------------------------------

void setViewPosition(int32_t x, int32_t y, int32_t z) {
    gView.viewPosition[0] = x;
    gView.viewPosition[1] = y;
    gView.viewPosition[2] = z;
}

void getViewPosition(int32_t* out) {
    std::memcpy(out, gView.viewPosition.data(), 3 * sizeof(int32_t));
}

void setViewAngles(int32_t a, int32_t b, int32_t c) {
    gView.viewAngles[0] = a;
    gView.viewAngles[1] = b;
    gView.viewAngles[2] = c;
    buildRotationMatrix(a, b, c);
}

void getViewAngles(int32_t* out) {
    std::memcpy(out, gView.viewAngles.data(), 3 * sizeof(int32_t));
}

void rotationFromAngles(int32_t a, int32_t b, int32_t c, int32_t out[9]) {
    const int32_t sa = fixSin(a), ca = fixCos(a);
    const int32_t sb = fixSin(b), cb = fixCos(b);
    const int32_t sc = fixSin(c), cc = fixCos(c);
    // Three-factor products are formed left to right, each product back in 16.16.
    out[0] = fixMul(cb, cc) + fixMul(fixMul(sa, sb), sc);
    out[1] = fixMul(ca, sb);
    out[2] = fixMul(fixMul(sa, sb), cc) - fixMul(cb, sc);
    out[3] = fixMul(fixMul(sa, cb), sc) - fixMul(sb, cc);
    out[4] = fixMul(ca, cb);
    out[5] = fixMul(sb, sc) + fixMul(fixMul(sa, cb), cc);
    out[6] = fixMul(ca, sc);
    out[7] = -sa;
    out[8] = fixMul(ca, cc);
}

void buildRotationMatrix(int32_t a, int32_t b, int32_t c) {
    int32_t r[9];
    rotationFromAngles(a, b, c, r);
    FixedMatrix& m = gView.matrix;
    // Row 0 of R is the camera-x column (m0, m3, m6), row 1 camera y, row 2 camera z.
    m[0] = r[0]; m[3] = r[1]; m[6] = r[2];
    m[1] = r[3]; m[4] = r[4]; m[7] = r[5];
    m[2] = r[6]; m[5] = r[7]; m[8] = r[8];

    // A scale whose divisor is 0 (a window under 4 pixels wide or 1 row high, a screen size or
    // zoom of 0) is left out instead of dividing by zero: such a window shows nothing useful,
    // but building its matrix must not stop the program.
    // Pixel aspect: scale camera x so that a horizontal pixel spans what a vertical one does.
    if (gScreen.projection.xScale != 0 && gScreen.height != 0) {
        const SProjection& projection = gScreen.projection;
        const int64_t ratio = -((int64_t{65536} * projection.yScale) / projection.xScale);
        const int64_t s1 = int64_t{gScreen.width} * ratio * 3 / (int64_t{gScreen.height} * 4);
        m[0] = fixMul(m[0], static_cast<int32_t>(s1));
        m[3] = fixMul(m[3], static_cast<int32_t>(s1));
        m[6] = fixMul(m[6], static_cast<int32_t>(s1));
    }

    // Window aspect and zoom on the camera-x and camera-y rows.
    if (gScreen.width != 0 && gScreen.height != 0 && gView.projectionScale != 0) {
        const SClipWindow& clip = gScreen.clipWindow;
        const int64_t wa = int64_t{clip.right - clip.left} * 640 / gScreen.width;
        const int64_t wb = int64_t{clip.bottom - clip.top} * 480 / gScreen.height;
        if (wb != 0) {
            const int64_t s2 = ((wa * 3) << 16) / wb / 4;
            for (int k : {0, 1, 3, 4, 6, 7}) {
                m[k] = static_cast<int32_t>(int64_t{m[k]} * s2 / gView.projectionScale);
            }
        }
    }
    invertViewMatrix();
}

void invertViewMatrix() {
    double a[9];
    for (int k = 0; k < 9; ++k) a[k] = gView.matrix[k] / 65536.0;
    // Cofactors of the row-major 3x3 a, transposed (the adjugate).
    const double c00 = a[4] * a[8] - a[5] * a[7];
    const double c01 = a[5] * a[6] - a[3] * a[8];
    const double c02 = a[3] * a[7] - a[4] * a[6];
    const double c10 = a[2] * a[7] - a[1] * a[8];
    const double c11 = a[0] * a[8] - a[2] * a[6];
    const double c12 = a[1] * a[6] - a[0] * a[7];
    const double c20 = a[1] * a[5] - a[2] * a[4];
    const double c21 = a[2] * a[3] - a[0] * a[5];
    const double c22 = a[0] * a[4] - a[1] * a[3];
    const double det = a[0] * c00 + a[1] * c01 + a[2] * c02;
    const double adj[9] = {c00, c10, c20, c01, c11, c21, c02, c12, c22};
    for (int k = 0; k < 9; ++k) gView.inverseMatrix[k] = truncToInt32(adj[k] * 65536.0 / det);
}

// ---------------------------------------------------------------------------------------------
// Matrix stack
// ---------------------------------------------------------------------------------------------

static void saveMatrixLevel() {
    gMatrixStack[gMatrixTop] = {gView.eye, gView.lightDir, gView.matrix};
}

static void growMatrixStack() {
    ++gMatrixTop;
    if (gMatrixTop > MATRIX_STACK_DEPTH - 1) GTFO("Matrix unbalance");
}

void pushMatrix(int32_t a, int32_t b, int32_t c, int32_t x, int32_t y, int32_t z) {
    if (gMatrixTop > MATRIX_STACK_DEPTH - 1) GTFO("Matrix unbalance");
    saveMatrixLevel();
    // eye - (x, y, z), with the wrap-around of 32-bit registers.
    const int32_t d[3] = {
        static_cast<int32_t>(static_cast<uint32_t>(gView.eye[0]) - static_cast<uint32_t>(x)),
        static_cast<int32_t>(static_cast<uint32_t>(gView.eye[1]) - static_cast<uint32_t>(y)),
        static_cast<int32_t>(static_cast<uint32_t>(gView.eye[2]) - static_cast<uint32_t>(z))};
    if (a == 0 && b == 0 && c == 0) {
        gView.eye = {d[0], d[1], d[2]};
    } else {
        int32_t r[9];
        rotationFromAngles(a, b, c, r);
        const FixedVector light = gView.lightDir;
        const FixedMatrix old = gView.matrix;
        for (int row = 0; row < 3; ++row) {
            const int32_t* rr = r + 3 * row;
            gView.eye[row] = dot3(rr[0], d[0], rr[1], d[1], rr[2], d[2]);
            gView.lightDir[row] = dot3(rr[0], light[0], rr[1], light[1], rr[2], light[2]);
            // Each new matrix row combines the old rows with the coefficients of R's row.
            for (int col = 0; col < 3; ++col) {
                gView.matrix[3 * row + col] =
                    dot3(rr[0], old[col], rr[1], old[3 + col], rr[2], old[6 + col]);
            }
        }
    }
    growMatrixStack();
}

void pushMatrixOnly() {
    if (gMatrixTop > MATRIX_STACK_DEPTH - 1) GTFO("Matrix unbalance");
    saveMatrixLevel();
    growMatrixStack();
}

void popMatrix() {
    --gMatrixTop;
    if (gMatrixTop < 0) GTFO("Matrix unbalance2");
    const SMatrixLevel& level = gMatrixStack[gMatrixTop];
    gView.eye = level.eye;
    gView.lightDir = level.lightDir;
    gView.matrix = level.matrix;
}

int matrixStackDepth() { return gMatrixTop; }

// ---------------------------------------------------------------------------------------------
// 3D window stack
// ---------------------------------------------------------------------------------------------

void push3DWindow(int x, int y, int width, int height) {
    if (gWindowCount >= WINDOW_STACK_DEPTH - 1) GTFO("Too many 3D windows");
    gWindowStack[gWindowCount] = {gView.viewPosition, gView.viewAngles, gView.lightDir,
                                  gScreen.projection, gView.projectionScale, gScreen.clipWindow};
    ++gWindowCount;
    setWindow(x, y, x + width, y + height);
    gView.projectionScale = FIXED_ONE;
}

void pop3DWindow() {
    --gWindowCount;
    if (gWindowCount < 0) GTFO("3D Window unbalance");
    const SWindowLevel& level = gWindowStack[gWindowCount];
    gView.viewPosition = level.viewPosition;
    gView.viewAngles = level.viewAngles;
    gView.lightDir = level.lightDir;
    gScreen.projection = level.projection;
    gView.projectionScale = level.projectionScale;
    gScreen.clipWindow = level.clipWindow;
    // The window size always follows the clip window it belongs to.
    gScreen.windowWidth = gScreen.clipWindow.right - gScreen.clipWindow.left + 1;
    gScreen.windowHeight = gScreen.clipWindow.bottom - gScreen.clipWindow.top + 1;
}

int windowStackDepth() { return gWindowCount; }

// ---------------------------------------------------------------------------------------------
// Square root and normalisation
// ---------------------------------------------------------------------------------------------

int32_t sqrtFixed(int32_t n) {
    if (n < 1) GTFO("sqrt out of domain!");
    return static_cast<int32_t>(newtonRoot(static_cast<uint64_t>(n)));
}

uint32_t sqrtFixed64(uint64_t n) {
    if (n < 1) GTFO("sqrt out of domain!");
    return static_cast<uint32_t>(newtonRoot(n));
}

void normalizeInt(int32_t* v) {
    // The squares are summed in 64 bits: 32-bit products wrap for components above ~26,700.
    uint64_t sum = 0;
    for (int k = 0; k < 3; ++k) {
        const int64_t c = v[k];
        sum += static_cast<uint64_t>(c * c);
    }
    const int64_t len = sqrtFixed64(sum);
    for (int k = 0; k < 3; ++k) v[k] = static_cast<int32_t>(int64_t{v[k]} * 32767 / len * 2);
}

void normalizeFixed(int32_t* out, const int32_t* v) {
    const double x = v[0], y = v[1], z = v[2];
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    const double inv = 1.0 / length;
    out[0] = static_cast<int32_t>(std::nearbyint(x * inv * 65535.0));
    out[1] = static_cast<int32_t>(std::nearbyint(y * inv * 65535.0));
    out[2] = static_cast<int32_t>(std::nearbyint(z * inv * 65535.0));
}

void resetViewState() {
    gView = SViewState{};
    gMatrixTop = 0;
    gWindowCount = 0;
}
