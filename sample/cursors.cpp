// cursors.cpp - the mouse-cursor frames of the sample folder: a bone-and-bronze pointer, its
// click pulse, the click's flame burst and the skull that rises beside the pointer.
#include "sample/cursors.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sample/canvas.h"
#include "sample/quantise.h"

namespace {

constexpr int CLICK_FRAMES = 7;   // crsr2..crsr8 and flame1..flame7
constexpr int SKULL_FRAMES = 7;   // crsrskll1..crsrskll7
const SPoint TIP{CURSOR_HOT_X + 0.5f, CURSOR_HOT_Y + 0.5f};

std::vector<SPoint> pointerOutline() {
    // The classic arrow, its tip on the hot spot, a little slimmer than usual.
    const SPoint shape[] = {{0, 0},      {0, 28},     {6.5f, 22},  {11.5f, 32.5f},
                            {16, 30.5f}, {11, 20.5f}, {19.5f, 20.5f}};
    std::vector<SPoint> points;
    for (const SPoint& p : shape) points.push_back({TIP.x - 0.5f + p.x, TIP.y - 0.5f + p.y});
    return points;
}

// The pointer with a soft shadow, a dark outline and a bone-to-bronze body. heat (0..1) tints
// it towards glowing orange (the first frames of a click).
void paintPointer(CCanvas& canvas, float heat) {
    const std::vector<SPoint> outline = pointerOutline();
    const SBox box = boundsOf(outline, 6);
    std::vector<SPoint> shadow;
    for (const SPoint& p : outline) shadow.push_back({p.x + 2, p.y + 3});
    canvas.paint(
        box, [&](SPoint p) { return 0.5f * smoothstep(3.0f, -1.5f, sdPolygon(p, shadow)); },
        rgb(0, 0, 0));
    canvas.paint(
        box, [&](SPoint p) { return coverageOf(sdPolygon(p, outline) - 1.3f); }, rgb(16, 8, 8));
    canvas.paint(box, [&](SPoint p) { return coverageOf(sdPolygon(p, outline) + 0.4f); },
                 [&](SPoint p) {
                     const float t = clamp01(std::hypot(p.x - TIP.x, p.y - TIP.y) / 32);
                     SColour c = mix(rgb(250, 244, 226), rgb(150, 104, 56), t);
                     // A highlight along the left edge.
                     c = mix(c, rgb(255, 255, 255),
                             0.5f * (1 - smoothstep(0.5f, 2.5f, p.x - TIP.x)));
                     return mix(c, rgb(255, 150, 60), heat * (1 - t * 0.5f));
                 });
}

// crsr1 at rest (frame 0) and crsr2..crsr8: a ring of light spreads from the tip and fades.
CCanvas drawPointerFrame(int frame) {
    CCanvas canvas(CURSOR_WIDTH, CURSOR_HEIGHT);
    if (frame > 0) {
        const float t = float(frame) / CLICK_FRAMES;
        const float radius = 2 + 9.8f * t, strength = 1 - t * 0.8f;
        canvas.paint(canvas.whole(),
                     [&](SPoint p) {
                         const float d = std::fabs(std::hypot(p.x - TIP.x, p.y - TIP.y) - radius);
                         return strength * smoothstep(2.2f, 0.2f, d);
                     },
                     rgb(255, 176, 72));
    }
    paintPointer(canvas, frame == 0 ? 0.0f : std::max(0.0f, 0.6f - 0.15f * float(frame)));
    return canvas;
}

// flame1..flame7, added onto the screen over the pointer: tongues of fire burst from the tip,
// lengthen and die away. Black is nothing when added.
CCanvas drawFlameFrame(int frame) {
    CCanvas canvas(CURSOR_WIDTH, CURSOR_HEIGHT);
    canvas.fill([](SPoint) { return SColour{}; });
    const float t = float(frame + 1) / CLICK_FRAMES;
    const float reach = 5 + 22 * std::sqrt(t), fade = frame < 2 ? 1.0f : 1 - (t - 0.25f) * 0.9f;
    CSampleRandom random(97);
    for (int i = 0; i < 9; ++i) {
        // Directions fan out to the lower right, where the frame has room.
        const float angle = -0.55f + 2.2f * (float(i) + random.range(-0.3f, 0.3f)) / 8;
        const float length = reach * random.range(0.6f, 1.0f);
        const SPoint end{TIP.x + std::cos(angle) * length, TIP.y + std::sin(angle) * length};
        const float width = 2.6f * (1 - 0.4f * t);
        canvas.addLight(
            canvas.whole(),
            [&](SPoint p) {
                // Along the tongue: u 0 at the tip, 1 at its end; thinner towards the end.
                const float ex = end.x - TIP.x, ey = end.y - TIP.y;
                const float u =
                    clamp01(((p.x - TIP.x) * ex + (p.y - TIP.y) * ey) / (ex * ex + ey * ey));
                const float d = sdSegment(p, TIP, end);
                const float w = width * (1 - 0.8f * u);
                return fade * (1 - u * 0.7f) * std::exp(-d * d / (w * w));
            },
            rgb(255, 110, 24));
    }
    canvas.addLight(canvas.whole(),
                    [&](SPoint p) {
                        const float d = std::hypot(p.x - TIP.x, p.y - TIP.y);
                        return fade * 0.9f * std::exp(-d * d / (9 + 30 * t));
                    },
                    rgb(255, 220, 140));
    return canvas;
}

// The skull, centred on c and scaled by s: cranium and jaw in bone, dark sockets, nose and
// teeth; eyes glow when `glow` > 0.
void paintSkull(CCanvas& canvas, SPoint c, float s, float opacity, float glow) {
    auto at = [&](float x, float y) { return SPoint{c.x + x * s, c.y + y * s}; };
    auto head = [&](SPoint p) {
        const float cranium = sdCircle(p, at(0, -3), 11 * s);
        const float jaw = sdBox(p, at(0, 7), 6.5f * s, 4.5f * s, 2.5f * s);
        const float cheeks = sdBox(p, at(0, 2), 9 * s, 3.5f * s, 3 * s);
        return std::min({cranium, jaw, cheeks});
    };
    const SBox box = around(c, int(16 * s) + 4);
    canvas.paint(
        box,
        [&](SPoint p) {
            return 0.5f * smoothstep(3.0f, -1.0f, head({p.x - 2, p.y - 3}));
        },
        rgb(0, 0, 0), opacity);
    canvas.paint(box, [&](SPoint p) { return coverageOf(head(p) - 1.2f); }, rgb(16, 8, 8), opacity);
    canvas.paint(box, [&](SPoint p) { return coverageOf(head(p) + 0.3f); },
                 [&](SPoint p) {
                     // Lit from the upper left.
                     const float lx = (p.x - (c.x - 5 * s)) / (14 * s),
                                 ly = (p.y - (c.y - 9 * s)) / (18 * s);
                     return mix(rgb(250, 244, 224), rgb(150, 128, 96),
                                clamp01(std::sqrt(lx * lx + ly * ly) * 0.8f));
                 },
                 opacity);
    auto socket = [&](SPoint p) {
        return std::min(sdEllipse(p, at(-4.6f, -1.5f), 3.3f * s, 3.8f * s),
                        sdEllipse(p, at(4.6f, -1.5f), 3.3f * s, 3.8f * s));
    };
    canvas.paint(box, [&](SPoint p) { return coverageOf(socket(p)); }, rgb(28, 10, 12), opacity);
    const std::vector<SPoint> nose = {at(0, 2.2f), at(-1.8f, 5.2f), at(1.8f, 5.2f)};
    canvas.paint(
        box, [&](SPoint p) { return coverageOf(sdPolygon(p, nose)); }, rgb(28, 10, 12), opacity);
    for (float x : {-3.6f, -1.2f, 1.2f, 3.6f})
        canvas.paint(
            box,
            [&](SPoint p) { return coverageOf(sdSegment(p, at(x, 7.5f), at(x, 11)) - 0.35f * s); },
            rgb(60, 40, 34), opacity);
    if (glow > 0)
        for (float x : {-4.6f, 4.6f})
            canvas.addLight(
                box,
                [&](SPoint p) {
                    const float d = std::hypot(p.x - at(x, -1.2f).x, p.y - at(x, -1.2f).y);
                    return glow * opacity * std::exp(-d * d / (2.2f * s * s));
                },
                rgb(255, 60, 30));
}

// crsrskll1..crsrskll7: the skull rises and grows beside the pointer, its eyes lighting up;
// the last frame stays on screen for the rest of the animation.
CCanvas drawSkullFrame(int frame) {
    CCanvas canvas(CURSOR_WIDTH, CURSOR_HEIGHT);
    const float t = float(frame + 1) / SKULL_FRAMES;
    const float ease = 1 - (1 - t) * (1 - t);
    const SPoint centre{36, 40 - 4 * ease};
    canvas.paint(canvas.whole(),
                 [&](SPoint p) {
                     const float d = std::hypot(p.x - centre.x, p.y - centre.y);
                     return 0.55f * ease * std::exp(-d * d / 160);
                 },
                 rgb(120, 20, 30));
    paintPointer(canvas, 0);
    paintSkull(canvas, centre, 0.45f + 0.55f * ease, std::min(1.0f, 0.3f + t),
               std::max(0.0f, t * 1.4f - 0.4f));
    return canvas;
}

void addAnimation(SampleFiles& files, const std::string& prefix, int firstNumber,
                  const std::vector<CCanvas>& frames, bool withOpacity) {
    CPaletteBuilder builder;
    for (const CCanvas& frame : frames) builder.addSamples(frame);
    CPaletteMapper mapper(builder.build());
    for (size_t i = 0; i < frames.size(); ++i)
        addPicture(files, prefix + std::to_string(firstNumber + int(i)), frames[i], mapper, 0,
                   withOpacity);
}

} // namespace

void addCursors(SampleFiles& files) {
    std::vector<CCanvas> pointer, flames, skull;
    for (int i = 0; i <= CLICK_FRAMES; ++i) pointer.push_back(drawPointerFrame(i));
    for (int i = 0; i < CLICK_FRAMES; ++i) flames.push_back(drawFlameFrame(i));
    for (int i = 0; i < SKULL_FRAMES; ++i) skull.push_back(drawSkullFrame(i));
    addAnimation(files, "crsr", 1, pointer, true);
    addAnimation(files, "flame", 1, flames, false);
    addAnimation(files, "crsrskll", 1, skull, true);
}
