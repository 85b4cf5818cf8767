// pathmap.cpp - the path maps' least form.
#include "sets/pathmap.h"

void CPathMap::setTarget(const CVector&, int) {}

void invalidateAllPathMaps() {}
