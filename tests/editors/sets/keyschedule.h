// keyschedule.h - shared by the set editor's tests: keys, mouse clicks and other actions run at
// given frames of the headless display (counted from the schedule's start), with the renderer
// camera's position and the top window's heading recorded at every frame.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "scene/camera.h"
#include "sets/set.h"
#include "ui/edtools.h"

namespace setedtest {

// Actions run at given frames (counted from the editor's start), the renderer camera's position
// and the top window's heading at every frame.
class CSchedule {
public:
    CSchedule() { plat::headless::setFrameHook(onFrame, this); }
    ~CSchedule() {
        plat::headless::setFrameHook(nullptr, nullptr);
        // Shift, Ctrl, Left and Escape, which tests hold, are let go.
        for (int code : {42, 29, 75, 1}) plat::headless::injectKey(code, false);
    }
    // A key pressed at the frame and released two frames later.
    CSchedule& press(int frame, int code) {
        at(frame, [code] { plat::headless::injectKey(code, true); });
        return at(frame + 2, [code] { plat::headless::injectKey(code, false); });
    }
    CSchedule& hold(int frame, int code, bool down) {
        return at(frame, [code, down] { plat::headless::injectKey(code, down); });
    }
    CSchedule& click(int frame, int x, int y) {
        at(frame, [x, y] {
            plat::headless::injectMouse(x, y);
            plat::headless::injectButton(1, true);
        });
        return at(frame + 2, [] { plat::headless::injectButton(1, false); });
    }
    CSchedule& at(int frame, std::function<void()> action) {
        mActions.emplace(frame, std::move(action));
        return *this;
    }
    std::vector<CVector> positions;
    std::vector<std::string> headings;

private:
    static void onFrame(uint32_t, void* self) { static_cast<CSchedule*>(self)->frame(); }
    void frame() {
        positions.push_back(gSetCamera.position);
        headings.push_back(gEdToolsState.windowCount > 0
                               ? gEdToolsState.windows[gEdToolsState.windowCount - 1].text
                               : "");
        const int n = int(positions.size());
        auto range = mActions.equal_range(n);
        for (auto it = range.first; it != range.second; ++it) it->second();
    }
    std::multimap<int, std::function<void()>> mActions;
};

} // namespace setedtest
