// dialogs.h - shared by the tests of interactive tools: answers the editor toolkit's boxes as
// they appear, through the headless backend's frame hook, so that a long run of boxes (prompts,
// pick lists, questions, message boxes) can be driven without counting frames.
//
// A driver holds a queue of steps. On every counted frame it looks at what is shown: the top
// window's heading (for the message, warning and error boxes also the box's text), or "" when
// no window is open. When the next step's `match` is part of it (blanks and line breaks compared
// as one blank; an empty match: no window and no new status line for QUIET_FRAMES frames, as
// while a menu or a "press a key" screen waits), the step's keys are typed, one group per frame ("enter|esc": Enter in this
// frame, Escape in the next). After a step it waits a frame, so that one box is answered once.
// A window that no step matches for NO_ANSWER_FRAMES frames is noted as unexpected and sent
// Escape, so a test that goes wrong ends instead of waiting forever. Every heading and status
// line shown is recorded.
//
// Keys of a group, separated by blanks: "enter", "esc", "tab", "up", "down", "home", "end",
// "type:<text>" (typed characters, at most 16 a frame; the text runs to the end of the group),
// "key:<code>" (a key code, pressed and released). A key pressed twice in one group counts once:
// "down|down" moves twice. Only while the headless backend runs.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless.h"
#include "ui/edtools.h"

namespace dialogs {

constexpr int NO_ANSWER_FRAMES = 400;
constexpr int QUIET_FRAMES = 3;

// Blanks and line breaks as one blank.
inline std::string squeezed(const std::string& text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        const bool isBlank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (isBlank) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

class CDialogDriver {
public:
    CDialogDriver() { plat::headless::setFrameHook(onFrame, this); }
    ~CDialogDriver() {
        plat::headless::setFrameHook(nullptr, nullptr);
        releaseKeys();
    }
    CDialogDriver(const CDialogDriver&) = delete;
    CDialogDriver& operator=(const CDialogDriver&) = delete;

    // Queues a step: when `match` is shown, the keys are typed.
    CDialogDriver& on(const std::string& match, const std::string& keys) {
        mSteps.push_back({squeezed(match), keys, {}});
        return *this;
    }
    // The same, running `action` first when `match` is shown: what another user or process
    // changes while the box waits.
    CDialogDriver& on(const std::string& match, const std::string& keys,
                      std::function<void()> action) {
        mSteps.push_back({squeezed(match), keys, std::move(action)});
        return *this;
    }
    // True when every queued step was answered.
    bool finished() const { return mSteps.empty() && mGroups.empty(); }
    // The steps not answered, and the windows nobody answered, for a failure message.
    std::string pending() const {
        std::string text;
        for (const SStep& step : mSteps) text += "  waiting for: " + step.match + "\n";
        for (const std::string& seen : mUnexpected) text += "  unexpected: " + seen + "\n";
        return text;
    }
    const std::vector<std::string>& unexpected() const { return mUnexpected; }
    // Every distinct heading (with a box's text) shown, in order.
    const std::vector<std::string>& shown() const { return mShown; }
    // Every status line shown, in order.
    const std::vector<std::string>& statuses() const { return mStatuses; }
    // True when a shown heading or status line holds the text.
    bool wasShown(const std::string& text) const {
        const std::string wanted = squeezed(text);
        for (const std::string& s : mShown)
            if (s.find(wanted) != std::string::npos) return true;
        for (const std::string& s : mStatuses)
            if (squeezed(s).find(wanted) != std::string::npos) return true;
        return false;
    }

private:
    struct SStep {
        std::string match;
        std::string keys;
        std::function<void()> action; // may be empty
    };

    static void onFrame(uint32_t, void* context) { static_cast<CDialogDriver*>(context)->frame(); }

    // What is shown now: the top window's heading, with a box's text; "" without a window.
    static std::string current() {
        if (gEdToolsState.windowCount <= 0) return "";
        std::string text = gEdToolsState.windows[gEdToolsState.windowCount - 1].text;
        if (text == "Message")
            text += ": " + std::string(gEdToolsState.messages[eEdMessage]);
        else if (text == "Warning")
            text += ": " + std::string(gEdToolsState.messages[eEdWarning]);
        else if (text == "Error")
            text += ": " + std::string(gEdToolsState.messages[eEdError]);
        return squeezed(text);
    }

    void frame() {
        releaseKeys();
        const std::string status = gEdToolsState.messages[eEdStatus];
        const std::string shownNow = current();
        const bool statusChanged = status != mLastStatus;
        mQuietFrames = shownNow.empty() && !statusChanged ? mQuietFrames + 1 : 0;
        if (statusChanged) mStatuses.push_back(status);
        mLastStatus = status;
        if (!shownNow.empty() && shownNow != mLastShown) mShown.push_back(shownNow);
        if (shownNow != mLastShown || statusChanged) mUnansweredFrames = 0;
        mLastShown = shownNow;

        if (!mGroups.empty()) {
            typeGroup(mGroups.front());
            mGroups.pop_front();
            if (mGroups.empty()) mPause = true;
            return;
        }
        if (mPause) {
            mPause = false;
            return;
        }
        if (!mSteps.empty() && matches(mSteps.front().match, shownNow, mQuietFrames)) {
            if (mSteps.front().action) mSteps.front().action();
            splitGroups(mSteps.front().keys);
            mSteps.pop_front();
            mUnansweredFrames = 0;
            typeGroup(mGroups.front());
            mGroups.pop_front();
            if (mGroups.empty()) mPause = true;
            return;
        }
        if (++mUnansweredFrames >= NO_ANSWER_FRAMES) {
            mUnexpected.push_back(shownNow.empty() ? "(no window)" : shownNow);
            mUnansweredFrames = 0;
            press(1);
            mPause = true;
        }
    }

    static bool matches(const std::string& match, const std::string& shownNow, int quietFrames) {
        if (match.empty()) return quietFrames >= QUIET_FRAMES;
        return shownNow.find(match) != std::string::npos;
    }

    // The key queue holds 19 characters: longer texts are typed over several frames.
    void splitGroups(const std::string& keys) {
        constexpr size_t TYPED_PER_FRAME = 16;
        size_t start = 0;
        for (;;) {
            const size_t bar = keys.find('|', start);
            std::string group = keys.substr(start, bar == std::string::npos ? bar : bar - start);
            while (group.compare(0, 5, "type:") == 0 && group.size() > 5 + TYPED_PER_FRAME) {
                mGroups.push_back(group.substr(0, 5 + TYPED_PER_FRAME));
                group = "type:" + group.substr(5 + TYPED_PER_FRAME);
            }
            mGroups.push_back(group);
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
    }

    void press(int code) {
        plat::headless::injectKey(code, true);
        mHeld.push_back(code);
    }

    void releaseKeys() {
        for (int code : mHeld) plat::headless::injectKey(code, false);
        mHeld.clear();
    }

    void typeGroup(const std::string& group) {
        size_t at = 0;
        while (at < group.size()) {
            while (at < group.size() && group[at] == ' ') ++at;
            if (at >= group.size()) break;
            if (group.compare(at, 5, "type:") == 0) {
                plat::headless::injectText(group.substr(at + 5).c_str());
                return;
            }
            size_t end = group.find(' ', at);
            if (end == std::string::npos) end = group.size();
            const std::string key = group.substr(at, end - at);
            at = end;
            if (key == "enter")
                press(28);
            else if (key == "esc")
                press(1);
            else if (key == "tab")
                press(15);
            else if (key == "up")
                press(328);
            else if (key == "down")
                press(336);
            else if (key == "home")
                press(327);
            else if (key == "end")
                press(335);
            else if (key.compare(0, 4, "key:") == 0)
                press(std::stoi(key.substr(4)));
        }
    }

    std::deque<SStep> mSteps;
    std::deque<std::string> mGroups;
    std::vector<int> mHeld;
    std::vector<std::string> mShown, mStatuses, mUnexpected;
    std::string mLastShown, mLastStatus;
    int mUnansweredFrames = 0;
    int mQuietFrames = 0;
    bool mPause = false;
};

} // namespace dialogs
