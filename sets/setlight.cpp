// setlight.cpp - the set's placed lights: defaults, file records, their renderer lights, the
// per-frame filter animation and blinking.
#include "sets/setlight.h"

#include <cstring>
#include <limits>
#include <new>

#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "scene/filter.h"
#include "scene/light.h"
#include "sets/set.h"
#include "sets/setfilelines.h"

namespace {

constexpr SLightBox OLD_VISIBLE_BOX = {1, 318, 1, 238}; // the box of files below version 2
constexpr int OLD_TABLE_SHORT = 100;                    // visibility entries below version 7
constexpr int OLD_TABLE_LONG = 200;                     // from version 7 to 10

// A 16.16 product in 64 bits.
int32_t mul16(int64_t a, int64_t b) { return int32_t((a * b) >> 16); }

// The filter line "%f,%d,%s" (from version 16) or "%f,%s": time, parameter, name.
void readFilterLine(CSetFileReader& reader, float& time, int32_t& parameter, char* name) {
    char line[SET_LINE_SIZE];
    reader.readLine(line, sizeof line, "a filter line");
    float t = 0.0f;
    int p = 0, used = 0;
    const bool withParameter = reader.version > 15;
    // %n stores the offset just past the last comma and adds nothing to sscanf's result, so used
    // stays 0 when that comma is missing, and the test below needs both. For "0.5,3,flare" in the
    // newer form got is 2 and used is 6, which leaves line + used at "flare".
    const int got = withParameter ? std::sscanf(line, " %f , %d ,%n", &t, &p, &used)
                                  : std::sscanf(line, " %f ,%n", &t, &used);
    if (got != (withParameter ? 2 : 1) || used == 0)
        reader.fail("filter line \"%s\" does not parse", line);
    // The name runs to the next blank, so blanks before it and whatever follows it on the line are
    // dropped.
    const char* start = line + used;
    while (*start == ' ' || *start == '\t') ++start;
    const size_t length = std::strcspn(start, " \t");
    if (length == 0) reader.fail("filter line \"%s\" has no name", line);
    if (length >= size_t(LIGHT_FILTER_NAME_SIZE))
        reader.fail("filter name of \"%s\" is longer than %d characters", line,
                    LIGHT_FILTER_NAME_SIZE - 1);
    // The outputs are written after the checks, from locals, with the name bounded by its 40-byte
    // slot: 39 characters and the terminator.
    copyStringN(name, LIGHT_FILTER_NAME_SIZE, start, length);
    time = t;
    parameter = withParameter ? p : 0;
}

} // namespace

// The defaults match what the other methods expect: invAttenEnd is infinite as deriveAttenuation
// gives for an attenEnd of 0, and an onTime of 1.0 keeps process from blinking the light.
C3DSLight::C3DSLight()
    : type(eSpotLight), name{}, pos(0.0f, 0.0f, 0.0f), orient(0.0f, 0.0f, 0.0f), fov(DEFAULT_LENS),
      aspect(1.0f), intensity(1.0f), visible{}, box{}, colour{}, attenStart(0.0f), attenEnd(0.0f),
      attenEndSquared(0.0f), invAttenEnd(std::numeric_limits<float>::infinity()), onTime(1.0f),
      cycleTime(1.0f), blinkTimer(0.0f), filterCount(0),
      blendFilter(0), filterName{}, filterTime{}, filterParam{}, filters{}, moveFilter(0),
      filterVelX(0), filterVelY(0), filterPosX(0), filterPosY(0), sizeX(DEFAULT_SHADOW_SIZE),
      sizeY(DEFAULT_SHADOW_SIZE), filterFrame(0), filterTimer(0.0f) {}

// Call this after changing attenEnd directly, since the two derived fields do not follow by
// themselves. An attenEnd of 200 gives 40000 and 0.005.
void C3DSLight::deriveAttenuation() {
    attenEndSquared = attenEnd * attenEnd;
    invAttenEnd = attenEnd != 0.0f ? 1.0f / attenEnd : std::numeric_limits<float>::infinity();
}

// The record has no keys, only an order: each version gate must consume exactly the lines that
// version wrote, or every later field is read from the wrong line. Fields an old version lacks get
// a fixed value here, so reading into a used light leaves nothing of its previous aspect,
// intensity or movement.
void C3DSLight::read(CSetFileReader& reader) {
    const int32_t v = reader.version;
    const bool labels = v > 10;
    if (labels) reader.skipLine("-- light name --");
    reader.readLine(name, sizeof name, "the light's name");
    reader.readPlacement(pos, orient, fov);
    aspect = 1.0f;
    if (v >= 21) {
        reader.skipLine("aspect");
        aspect = reader.readFloat("the light's aspect");
    }
    intensity = 1.0f;
    if (v >= 22) {
        reader.skipLine("intensity");
        intensity = reader.readFloat("the light's intensity");
    }
    if (labels) reader.skipLine("type");
    type = reader.readInt("the light's type");
    if (labels) reader.skipLine("R,G,B, attenStart, attenEnd");
    float values[5];
    reader.readFloats(values, 5, "the light's colour and attenuation");
    colour[0] = values[0];
    colour[1] = values[1];
    colour[2] = values[2];
    attenStart = values[3];
    attenEnd = values[4];
    if (labels) reader.skipLine("sizeX, sizeY");
    int32_t sizes[2];
    reader.readInts(sizes, 2, "the light's shadow buffer size");
    sizeX = sizes[0];
    sizeY = sizes[1];
    if (labels) reader.skipLine("filterCount");
    filterCount = reader.readCount(MAX_LIGHT_FILTERS, "the light's filter count");
    blendFilter = 1;
    if (v >= 9) {
        // Versions 9 and 10 hold the value without a label line, which is why the label has its
        // own gate. Older records keep the mode 1 set above.
        if (v >= 11) reader.skipLine("blendFilter");
        blendFilter = reader.readInt("the light's filter blend mode");
    }
    for (int32_t i = 0; i < filterCount; ++i) {
        readFilterLine(reader, filterTime[i], filterParam[i], filterName[i]);
        // Reading takes only the names; the pointers stay null until create() fetches the filters
        // from the cache, so create() has to run before a filter is handed to a renderer light.
        filters[i] = nullptr;
    }
    if (labels) reader.skipLine("filterFrame");
    filterFrame = reader.readInt("the light's filter frame");
    // The frame later indexes the filter arrays unchecked. With 3 filters 0 to 2 pass; with none
    // only 0 passes, since filterCount 0 is treated as 1 here.
    if (filterFrame < 0 || filterFrame >= (filterCount > 0 ? filterCount : 1))
        reader.fail("filter frame %d of light %s is outside its %d filters", int(filterFrame), name,
                    int(filterCount));
    moveFilter = filterVelX = filterVelY = filterPosX = filterPosY = 0;
    if (v >= 19) {
        reader.skipLine("moveFilter,filterVelX,filterVelY,filterPosX,filterPosY");
        int32_t move[5];
        reader.readInts(move, 5, "the light's filter movement");
        moveFilter = move[0];
        filterVelX = move[1];
        filterVelY = move[2];
        filterPosX = move[3];
        filterPosY = move[4];
    }
    if (labels) reader.skipLine("onTime, cycleTime");
    float times[2];
    reader.readFloats(times, 2, "the light's blink times");
    onTime = times[0];
    cycleTime = times[1];

    // This label is read in every version, unlike the ones above that depend on labels. Three
    // layouts follow: a counted list that names its cameras, and two older fixed tables where the
    // entry's position is the camera number.
    reader.skipLine("visible");
    std::memset(visible, 0, sizeof visible);
    // The list names only the cameras that see the light, and the old tables may be shorter than
    // the arrays, so cameras without an entry must start as not seeing it.
    std::memset(box, 0, sizeof box);
    if (v > 10) {
        const int32_t count = reader.readCount(MAX_SET_CAMERAS, "the light's visible camera count");
        for (int32_t i = 0; i < count; ++i) {
            int32_t entry[5];
            reader.readInts(entry, 5, "a visible camera of the light");
            // The camera number comes from the file and indexes both arrays, so it is checked
            // before either is written.
            if (entry[0] < 0 || entry[0] >= MAX_SET_CAMERAS) {
                failReason("light %s names camera %d in its visibility list", name, int(entry[0]));
                reader.stop("Invalid camera number in visiblilty list!");
            }
            visible[entry[0]] = 1;
            box[entry[0]] = SLightBox{entry[1], entry[2], entry[3], entry[4]};
        }
    } else if (v >= 2) {
        // Versions 2 to 6 have 100 entries and 7 to 10 have 200. All of them must be consumed,
        // even those whose flag is 0, to leave the reader at the end of the record.
        const int entries = v < 7 ? OLD_TABLE_SHORT : OLD_TABLE_LONG;
        for (int i = 0; i < entries; ++i) {
            int32_t entry[5];
            reader.readInts(entry, 5, "a visibility entry of the light");
            visible[i] = entry[0] != 0;
            box[i] = SLightBox{entry[1], entry[2], entry[3], entry[4]};
        }
    } else {
        for (int i = 0; i < OLD_TABLE_SHORT; ++i) {
            visible[i] = reader.readInt("a visibility flag of the light") != 0;
            box[i] = OLD_VISIBLE_BOX;
        }
    }
    deriveAttenuation();
}

// The output is the layout read() takes from version 22 on: every label, aspect, intensity,
// three-part filter lines and the counted camera list. A change of order or lines here needs the
// same change, behind a new version gate, in read().
void C3DSLight::write(std::FILE* file) const {
    std::fprintf(file, "-- light name ------------------------\n");
    std::fprintf(file, "%s\n", name);
    writePlacement(file, pos, orient, fov);
    std::fprintf(file, "aspect\n%f\n", double(aspect));
    std::fprintf(file, "intensity\n%f\n", double(intensity));
    std::fprintf(file, "type\n%d\n", type);
    std::fprintf(file, "R,G,B, attenStart, attenEnd\n%f,%f,%f,%f,%f\n", double(colour[0]),
                 double(colour[1]), double(colour[2]), double(attenStart), double(attenEnd));
    std::fprintf(file, "sizeX, sizeY\n%d,%d\n", sizeX, sizeY);
    std::fprintf(file, "filterCount\n%d\n", filterCount);
    std::fprintf(file, "blendFilter\n%d\n", blendFilter);
    for (int32_t i = 0; i < filterCount; ++i)
        std::fprintf(file, "%f,%d,%s\n", double(filterTime[i]), filterParam[i], filterName[i]);
    std::fprintf(file, "filterFrame\n%d\n", filterFrame);
    std::fprintf(file, "moveFilter,filterVelX,filterVelY,filterPosX,filterPosY\n%d,%d,%d,%d,%d\n",
                 moveFilter, filterVelX, filterVelY, filterPosX, filterPosY);
    std::fprintf(file, "onTime, cycleTime\n%f,%f\n", double(onTime), double(cycleTime));
    int count = 0;
    // The count goes ahead of the entries because read() uses it to know how many lines follow. It
    // must use the same test for a set flag as the loop below.
    for (uint8_t seen : visible) count += seen != 0;
    std::fprintf(file, "visible\n%d\n", count);
    for (int i = 0; i < MAX_SET_CAMERAS; ++i)
        if (visible[i])
            std::fprintf(file, "%d,%d,%d,%d,%d\n", i, box[i].x0, box[i].x1, box[i].y0, box[i].y1);
}

CMorvexLight* C3DSLight::create() {
    // The nothrow form returns null on a failed allocation, which lets the next line report it
    // under this method's name.
    CMorvexLight* light = new (std::nothrow) CMorvexLight(sizeX, sizeY);
    if (light == nullptr) GTFO("C3DSLight::create - Out of memory!");
    light->init();
    light->blendMode = filterCount == 0 ? 1 : blendFilter;
    light->position = pos;
    light->orientation.setRotation(orient);
    light->zoom = fov;
    // This turns the stored names into cache pointers for the current blendFilter. Changing
    // blendFilter or a name later does not touch filters[] until this runs again.
    for (int32_t i = 0; i < filterCount; ++i)
        filters[i] = gFilterCache.getFilter(filterName[i], blendFilter);
    copyString(light->name, sizeof light->name, name);
    return light;
}

// Restarts the blink and the filter timer but keeps filterFrame and the scroll positions, so the
// animation goes on from the frame and offset it had.
void C3DSLight::setup(CMorvexLight& renderLight) {
    renderLight.position = pos;
    renderLight.orientation.setRotation(orient);
    renderLight.zoom = fov;
    renderLight.projectionFactor = int32_t(aspect * 65536.0f);
    renderLight.setFilterScale(intensity);
    blinkTimer = 0.0f;
    filterTimer = 0.0f;
    copyString(renderLight.name, sizeof renderLight.name, name);
    if (moveFilter) renderLight.allocateFilter();
}

// The caller must make sure that filterFrame is a valid entry, so there has to be at least one
// filter. A position of 1.5 texels is 98304 in 16.16 and reaches the renderer light as 384 in 8.8.
void C3DSLight::giveFilter(CMorvexLight* renderLight, int32_t x, int32_t y) {
    // The scroll positions are 16.16 texels; the renderer light takes 8.8.
    renderLight->setFilter(filters[filterFrame], filterParam[filterFrame], x >> 8, y >> 8);
}

void C3DSLight::process(CMorvexLight* renderLight, int visibleNow) {
    if (renderLight == nullptr) GTFO("C3DSLight::process - NULL CMorvexLight pointer!");
    if (filterCount > 0) {
        // A time of 0 or less holds its filter for good, until advanceFilter or setFilterFrame
        // moves on.
        if (filterTime[filterFrame] > 0.0f) {
            filterTimer += gFrameSeconds;
            if (filterTimer > filterTime[filterFrame]) {
                // Subtracting instead of zeroing keeps the overshoot, so the animation does not
                // drift. With a time of 0.10 and the timer at 0.09, a step of 0.03 gives 0.12,
                // moves to the next filter and leaves 0.02. One call moves on by one filter at
                // most.
                filterTimer -= filterTime[filterFrame];
                filterFrame = (filterFrame + 1) % filterCount;
            }
        }
        // The positions are 16.16 texels of a repeating filter: they wrap as such.
        filterPosX = int32_t(uint32_t(filterPosX) + uint32_t(mul16(gFrameTime, filterVelX)));
        // The unsigned sum makes the wrap well defined, where a signed overflow would not be. Half
        // a second (32768) at 2 texels a second (131072) adds 65536, which is one texel.
        filterPosY = int32_t(uint32_t(filterPosY) + uint32_t(mul16(gFrameTime, filterVelY)));
        // The timer and scroll above run for unseen lights too, so the filter is in step when the
        // light comes into view; only the hand-over to the renderer light is skipped.
        if (visibleNow) giveFilter(renderLight, filterPosX, filterPosY);
    }
    // An onTime of 1.0 or more means no blinking, whatever cycleTime is. With onTime 0.25 and
    // cycleTime 1.0 the light is on while the timer is at most 0.25 and off for the rest of the
    // second.
    if (onTime < 1.0f) {
        blinkTimer += gFrameSeconds;
        if (blinkTimer > cycleTime) blinkTimer -= cycleTime;
        renderLight->enabled = blinkTimer <= onTime ? 1 : 0;
    }
    // This comes after the blink, which writes enabled anew each frame, so that the set's switch
    // has the last word.
    if (gSet.lightsEnabled == 0) renderLight->enabled = 0;
}

// A step by hand: it ignores filterTime, leaves filterTimer running and hands the filter over
// unscrolled, at 0,0. The stored scroll positions are not changed.
void C3DSLight::advanceFilter(CMorvexLight* renderLight) {
    if (renderLight == nullptr) GTFO("C3DSLight::advanceFilter - NULL CMorvexLight pointer!");
    if (filterCount == 0) return;
    filterFrame = (filterFrame + 1) % filterCount;
    giveFilter(renderLight, 0, 0);
}

void C3DSLight::setFilterFrame(int32_t index, CMorvexLight* renderLight) {
    if (renderLight == nullptr) GTFO("C3DSLight::advanceFilter - NULL CMorvexLight pointer!");
    // With no filters every index is refused, which keeps giveFilter from reading an empty entry.
    if (index < 0 || index >= filterCount)
        GTFO("C3DSLight::setFilterFrame - invalid filter frame number");
    filterFrame = index;
    giveFilter(renderLight, 0, 0);
}

// The entry is filled at index filterCount and counted last, so the count never covers a
// half-filled entry. The name is copied, and the cache is asked for the copy.
void C3DSLight::addFilter(const char* filterFileName, float time, int32_t parameter) {
    if (filterCount >= MAX_LIGHT_FILTERS)
        GTFO("C3DSLight::addFilter - too many filters (max is %d)", MAX_LIGHT_FILTERS);
    if (!copyString(filterName[filterCount], LIGHT_FILTER_NAME_SIZE, filterFileName))
        GTFO("C3DSLight::addFilter - filter name too long: %s", filterFileName);
    filterTime[filterCount] = time;
    filterParam[filterCount] = parameter;
    filters[filterCount] = gFilterCache.getFilter(filterName[filterCount], blendFilter);
    ++filterCount;
}
