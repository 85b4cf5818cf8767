// vector.cpp - layout guarantees of CVector (three packed floats, copied as plain memory).
#include "actors/vector.h"

#include <type_traits>

static_assert(sizeof(CVector) == 3 * sizeof(float), "CVector is three packed floats");
static_assert(std::is_trivially_copyable_v<CVector>, "CVector is copied as plain memory");
