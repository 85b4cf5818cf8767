// fixedmath.h - the fixed-point base of the software 3D pipeline: sine and cosine tables,
// 16.16 arithmetic, the global view state (eye, camera position and angles, light direction,
// view rotation, projection scale and inverse), the matrix stack of nested model frames, the
// stack of nested 3D windows, the integer square root and vector normalisation.
//
// Number formats: 16.16 fixed point in int32_t (65536 = 1.0), products formed in 64 bits and
// shifted right by 16; angles are the low 16 bits of an int (65536 = a full turn). Unit
// vectors are 16.16 with length about 65536. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/vecmath.h"   // truncToInt32, the x86 truncating conversion

constexpr int32_t FIXED_ONE = 65536;
constexpr int SIN_TABLE_SIZE = 257;      // 256 steps per turn plus entry 256 = entry 0
constexpr int MATRIX_STACK_DEPTH = 10;
constexpr int WINDOW_STACK_DEPTH = 10;

// 16.16 product: (a * b) >> 16 in 64 bits (arithmetic shift), the result kept to 32 bits.
inline int32_t fixMul(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

// --- Sine and cosine -----------------------------------------------------------------------
// Entry i = 65536 * sin / cos(i * pi / 128) truncated toward zero.
extern int32_t gSinTable[SIN_TABLE_SIZE];
extern int32_t gCosTable[SIN_TABLE_SIZE];

// Fills both tables; run once at start-up before anything draws.
void initSinCosTables();
// The empty call made at shutdown.
void mathNoop();
// Table look-up with linear interpolation; only the low 16 bits of the angle count.
int32_t fixSin(int32_t angle);
int32_t fixCos(int32_t angle);

// --- View state ----------------------------------------------------------------------------
using FixedVector = std::array<int32_t, 3>;    // 16.16 (or angles), x y z
using FixedMatrix = std::array<int32_t, 9>;    // 16.16, m0 .. m8

// One global record (gView): the view block, all 32-bit, in this order, and beside it the
// projection scale and the inverse of the view rotation.
struct SViewState {
    FixedVector eye = {};            // eye relative to the current model frame's origin (its units)
    FixedVector viewPosition = {};   // camera position, world 16.16
    FixedVector viewAngles = {};     // camera angles a, b, c
    FixedVector lightDir = {};       // scene light direction in the current frame (unit, 16.16)
    // View rotation m0..m8, 16.16: for d = point - eye, camera x = d.x*m0 + d.y*m3 + d.z*m6,
    // camera y = d.x*m1 + d.y*m4 + d.z*m7, camera z = d.x*m2 + d.y*m5 + d.z*m8.
    FixedMatrix matrix = {};
    int32_t projectionScale = FIXED_ONE;   // the zoom, 16.16; 1.0 by default
    FixedMatrix inverseMatrix = {};  // inverse of matrix, same layout, 16.16
};
extern SViewState gView;

void setViewPosition(int32_t x, int32_t y, int32_t z);
void getViewPosition(int32_t* out);
// Stores the angles and rebuilds the view rotation from them.
void setViewAngles(int32_t a, int32_t b, int32_t c);
void getViewAngles(int32_t* out);

// The rotation R of three angles as three rows (16.16): a point goes into the rotated frame as
// R * d. Row-major: out[3 * row + column].
void rotationFromAngles(int32_t a, int32_t b, int32_t c, int32_t out[9]);
// View rotation from three angles with the pixel aspect, window aspect and zoom scaling of
// the current screen, window and projection scale; ends with invertViewMatrix.
void buildRotationMatrix(int32_t a, int32_t b, int32_t c);
// gView.inverseMatrix := inverse of gView.matrix, computed in double precision, truncated.
void invertViewMatrix();

// --- Matrix stack (ten levels: eye, lightDir and matrix) -----------------------------------
// Saves the frame, then enters the child frame at (x, y, z) of the current frame, turned by
// the angles. The tenth nested push is fatal ("Matrix unbalance").
void pushMatrix(int32_t a, int32_t b, int32_t c, int32_t x, int32_t y, int32_t z);
// Saves the frame without changing it; same limit.
void pushMatrixOnly();
// Restores the last saved frame; fatal on an empty stack ("Matrix unbalance2").
void popMatrix();
int matrixStackDepth();

// --- 3D window stack -----------------------------------------------------------------------
// Saves view position and angles, lightDir, the screen projection, the projection scale and
// the clip window, then sets the window (x, y)-(x + width, y + height), both edges inclusive,
// with projection scale 1.0. Nine nested windows; the tenth is fatal ("Too many 3D windows").
void push3DWindow(int x, int y, int width, int height);
// Restores everything saved; fatal on an empty stack ("3D Window unbalance").
void pop3DWindow();
int windowStackDepth();

// --- Square root and normalisation ---------------------------------------------------------
// Integer square root by Newton steps; n below 1 is fatal ("sqrt out of domain!"). Returns
// floor(sqrt(n)) or floor(sqrt(n)) + 1.
int32_t sqrtFixed(int32_t n);
// The same for a 64-bit n (used for sums of squares); result floor or floor + 1.
uint32_t sqrtFixed64(uint64_t n);
// Scales v in place to a length of about 65534; a zero vector is fatal (square root of 0).
void normalizeInt(int32_t* v);
// out := v scaled to length 65535 (double precision, rounded to nearest); zero gives zero.
void normalizeFixed(int32_t* out, const int32_t* v);

// Test support: empties both stacks and puts the view state back to its start values.
void resetViewState();
