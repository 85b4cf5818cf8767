// gridindex.h - the one conversion of world coordinates into cell and voxel indices of the world
// geometry's grid, shared by cutting, voxels, queries, walks and drawing.
//
// Every float-to-int conversion of a cell or voxel coordinate, and of a grid walk's increments,
// error terms and cell count, goes through gridIndex: it truncates toward zero, saturates at the
// int32 range and maps NaN to INT32_MIN (an index outside every grid), so no input is undefined.
// On an axis whose cell extent is zero (a level flat on that axis) every point's fractional
// coordinate is 0: the grid has one layer there and walks do not move along it.
#pragma once

#include <cmath>
#include <cstdint>

// Truncation toward zero, saturated; NaN gives INT32_MIN.
inline int32_t gridIndex(double value) {
    if (std::isnan(value)) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The floor of a value, saturated as gridIndex.
inline int32_t gridFloor(double value) { return gridIndex(std::floor(value)); }

// An offset in cells: offset / size; 0 on an axis of zero extent.
inline float gridRatio(float offset, float size) { return size == 0.0f ? 0.0f : offset / size; }

// The fractional grid coordinate (p - minimum) / size; 0 on an axis of zero extent.
inline float gridCoordinate(float p, float minimum, float size) {
    return gridRatio(p - minimum, size);
}
