// spotview.cpp - CSpotView: the model editors' orbiting camera and its keys.
#include "ui/spotview.h"

#include <algorithm>

#include "foundation/frametime.h"
#include "foundation/input.h"
#include "foundation/vecmath.h"
#include "raster/renderer.h"

// Keeps an orbiting view as plain numbers and turns them into renderer settings. In a frame,
// processKeys moves the current values by the keys held and ends in clampValues; setCamera then
// reads the result and changes nothing in the view. The home values are a second set, which
// storeHome fills and resetToHome copies back group by group.
CSpotView gSpotView;

namespace {

constexpr float PI = 3.1415926535f;
constexpr float CAMERA_ZOOM = 28.0f;

} // namespace

CSpotView::CSpotView() { resetToHome(SPOT_ALL); }

void CSpotView::storeHome() {
    homeDistance = distance;
    homeZoom = zoom;
    homePitch = pitch;
    homeHeading = heading;
    homePanX = panX;
    homePanY = panY;
}

void CSpotView::resetToHome(int groups) {
    if (groups & SPOT_PITCH) pitch = homePitch;
    if (groups & SPOT_HEADING) heading = homeHeading;
    if (groups & SPOT_DISTANCE) distance = homeDistance;
    if (groups & SPOT_PAN) {
        panX = homePanX;
        panY = homePanY;
    }
    if (groups & SPOT_ZOOM) zoom = homeZoom;
}

void CSpotView::processKeys(int groups) {
    CKeyboard& keys = *gKeyboard;
    const float speed = keys.isDown(56) ? 0.05f : keys.isDown(42) ? 4.0f : 1.0f;
    const float t = speed * gFrameSeconds;
    const float angleStep = t * PI;
    // The step grows with the distance, and the floor of 1 keeps a very close view moving. At
    // distance 12, normal speed and a frame of 0.02 s it is 0.02 x 18 = 0.36.
    const float distanceStep = t * std::max(1.0f, 1.5f * distance);
    const float panStep = t * std::max(1.0f, distance);
    const float zoomFactor = speed * 1.1f;

    if (groups & SPOT_HEADING) {
        if (keys.isDown(82) || keys.isDown(53)) heading += angleStep;
        if (keys.isDown(83) || keys.isDown(55)) heading -= angleStep;
    }
    if (groups & SPOT_PITCH) {
        if (keys.isDown(74)) pitch += angleStep;
        if (keys.isDown(78)) pitch -= angleStep;
    }
    if (groups & SPOT_PAN) {
        if (keys.isDown(75)) panX -= panStep;
        if (keys.isDown(77)) panX += panStep;
        if (keys.isDown(16)) panY += panStep;
        if (keys.isDown(30)) panY -= panStep;
    }
    if (groups & SPOT_DISTANCE) {
        if (keys.isDown(72)) distance -= distanceStep;
        if (keys.isDown(80)) distance += distanceStep;
    }
    if (groups & SPOT_ZOOM) {
        if (keys.wasPressed(13)) zoom /= zoomFactor;
        if (keys.wasPressed(12)) zoom *= zoomFactor;
    }
    // Comes after the steps, so that the reset overrides them, and before the clamp, so that home
    // values set out of range are still bounded.
    if (keys.wasPressed(76)) resetToHome(groups);
    clampValues();
}

void CSpotView::clampValues() {
    // Takes off a single turn: 3.2 becomes 3.2 - 6.283 = -3.083.
    if (heading < -PI)
        heading += 2.0f * PI;
    else if (heading > PI)
        heading -= 2.0f * PI;
    pitch = std::clamp(pitch, -PI / 2.0f, PI / 2.0f);
    distance = std::clamp(distance, 0.1f, 10000.0f);
    zoom = std::clamp(zoom, 0.01f, 100.0f);
}

void CSpotView::setCamera() const {
    gRenderer->setZoom(CAMERA_ZOOM);
    CMatrix rotation;
    rotation.setRotation(CVector(pitch, heading, 0.0f));
    CVector offset;
    // The offset is turned by the same angles the camera gets, so with no pan the target stays
    // straight ahead.
    rotation.transformVector(offset, CVector(panX, panY, -distance));
    gRenderer->setCameraPosition(
        CVector(targetX + offset.x, targetY + offset.y, targetZ + offset.z));
    gRenderer->setCameraAngles(CVector(pitch, heading, 0.0f));
}
