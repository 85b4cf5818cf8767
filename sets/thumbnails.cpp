// thumbnails.cpp - the director's depth thumbnails of the set's cameras and their ".zth" files.
#include "sets/set.h"

// STAND-IN: the set thumbnails (depth thumbnails read from data\<name>, or rendered and
// written) replace this; until then no thumbnail is loaded.
void CMorvexSet::loadZThumbs(const char*) {}

// STAND-IN: the set thumbnails replace this; until then there is nothing to release.
void CMorvexSet::releaseZThumbs() {}

// STAND-IN: the set thumbnails (every camera's depth thumbnail rebuilt, from the file when one
// is given) replace this; until then nothing is built.
void CMorvexSet::buildZThumbs(std::FILE*) {}

// STAND-IN: the set thumbnails (data\<name> written) replace this; until then nothing is
// written.
void CMorvexSet::saveZThumbs(const char*) {}
