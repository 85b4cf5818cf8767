// holdcamera_least.cpp - the least camera hold that the script asks of the director.
#include "sets/set.h"

// STAND-IN: the virtual director replaces this.
void CMorvexSet::holdCamera(int32_t camera, float seconds) {
    heldCamera = camera;
    holdTime = seconds;
}
