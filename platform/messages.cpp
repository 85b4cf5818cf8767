// messages.cpp - the window-message queue: host events, script events and posted messages in
// arrival order, with the key state that gives key messages their repeat and Alt flags.
#include "platform/backend.h"
#include "platform/keymap.h"

#include <mutex>

namespace plat {
namespace {

constexpr int QUEUE_SIZE = 4096;   // a full queue refuses new messages, as the host's does

struct SQueue {
    std::mutex lock;
    SMessage slots[QUEUE_SIZE];
    int head = 0, count = 0;
    bool keys[512] = {};
    int mouseX = 0, mouseY = 0;
    bool closed = false;
};

SQueue& queue() {
    static SQueue q;
    return q;
}

void pushLocked(SQueue& q, int kind, uint32_t p1, uint32_t p2) {
    if (q.count == QUEUE_SIZE) return;
    q.slots[(q.head + q.count) % QUEUE_SIZE] = SMessage{kind, p1, p2};
    ++q.count;
}

uint32_t position(int x, int y) { return (uint32_t(y) & 0xFFFF) << 16 | (uint32_t(x) & 0xFFFF); }

} // namespace

bool peekMessage(SMessage& out) {
    detail::pollRaiseRequests();
    detail::backendOps().poll();
    SQueue& q = queue();
    std::lock_guard<std::mutex> g(q.lock);
    if (q.count == 0) return false;
    out = q.slots[q.head];
    q.head = (q.head + 1) % QUEUE_SIZE;
    --q.count;
    return true;
}

void postMessage(const SMessage& msg) { detail::queueMessage(msg.kind, msg.param1, msg.param2); }

void defaultHandling(const SMessage& msg) {
    // Alt+F4 asks to close the window. The window procedure consumes F4 itself, so this only
    // happens for callers that pass the key on.
    if (msg.kind == eMsgSysKeyDown && ((msg.param2 >> 16) & 511) == eKeyF4) detail::closeWindow();
}

namespace detail {

void queueMessage(int kind, uint32_t param1, uint32_t param2) {
    SQueue& q = queue();
    std::lock_guard<std::mutex> g(q.lock);
    pushLocked(q, kind, param1, param2);
}

void keyEvent(int code, bool down, int letter) {
    if (code <= 0 || code >= 512) return;
    SQueue& q = queue();
    std::lock_guard<std::mutex> g(q.lock);
    bool was = q.keys[code];
    if (down) q.keys[code] = true;
    // Modifiers as they stand while this key is down (a modifier counts itself).
    bool alt = q.keys[eKeyLeftAlt] || q.keys[eKeyRightAlt];
    bool ctrl = q.keys[eKeyLeftCtrl] || q.keys[eKeyRightCtrl];
    bool system = alt && !ctrl;
    if (down) {
        uint32_t word = keyWord(code, alt, was);
        pushLocked(q, system ? eMsgSysKeyDown : eMsgKeyDown, uint32_t(code), word);
        int ch = controlCharacter(code, letter, ctrl, alt);
        if (ch) pushLocked(q, eMsgChar, uint32_t(ch), word);
    } else {
        q.keys[code] = false;
        pushLocked(q, system ? eMsgSysKeyUp : eMsgKeyUp, uint32_t(code), keyWord(code, alt));
    }
}

bool keyHeld(int code) {
    if (code <= 0 || code >= 512) return false;
    SQueue& q = queue();
    std::lock_guard<std::mutex> g(q.lock);
    return q.keys[code];
}

void resetKeys() {
    SQueue& q = queue();
    std::lock_guard<std::mutex> g(q.lock);
    for (bool& k : q.keys) k = false;
    q.mouseX = q.mouseY = 0;
}

void clearQueue() {
    SQueue& q = queue();
    std::lock_guard<std::mutex> g(q.lock);
    q.head = q.count = 0;
}

void lastMousePosition(int* x, int* y) {
    SQueue& q = queue();
    std::lock_guard<std::mutex> g(q.lock);
    if (x) *x = q.mouseX;
    if (y) *y = q.mouseY;
}

void mouseMoved(int x, int y) {
    SQueue& q = queue();
    std::lock_guard<std::mutex> g(q.lock);
    q.mouseX = x;
    q.mouseY = y;
    pushLocked(q, eMsgMouseMove, 0, position(x, y));
}

void mouseButton(int button, bool down, int x, int y) {
    SQueue& q = queue();
    std::lock_guard<std::mutex> g(q.lock);
    q.mouseX = x;
    q.mouseY = y;
    pushLocked(q, down ? eMsgButtonDown : eMsgButtonUp, uint32_t(button), position(x, y));
}

void closeWindow() {
    SQueue& q = queue();
    std::lock_guard<std::mutex> g(q.lock);
    if (q.closed) return;
    q.closed = true;
    pushLocked(q, eMsgDestroyed, 0, 0);
}

void reopenWindow() {
    SQueue& q = queue();
    std::lock_guard<std::mutex> g(q.lock);
    q.closed = false;
}

} // namespace detail
} // namespace plat
