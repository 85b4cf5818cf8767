// video.cpp - the video player (no movie can be open yet).
#include "foundation/video.h"

void closeMovie() {}
