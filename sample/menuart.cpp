// menuart.cpp - the sample's placeholder pictures, models, courses and credits of the title
// screen, its moon scene, the statistics screens and the credits.
#include "sample/menuart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double PI = 3.14159265358979323846;

using ValueFn = double (*)(int x, int y, int frame);

// A picture of palette indices 0..255 (value 0..1 each) with a palette from black to (r, g, b);
// index 0 is black, so it is transparent where the picture has no opacity file.
void addPicture(SampleFiles& files, const std::string& name, int width, int height, int frame,
                ValueFn value, int red, int green, int blue) {
    std::string pixels(size_t(width) * size_t(height), '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                char(std::lround(std::clamp(value(x, y, frame), 0.0, 1.0) * 255.0));
    std::string palette(768, '\0');
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i * 3)] = char(red * i / 255);
        palette[size_t(i * 3 + 1)] = char(green * i / 255);
        palette[size_t(i * 3 + 2)] = char(blue * i / 255);
    }
    addSampleFile(files, "art/" + name + ".raw", pixels);
    addSampleFile(files, "art/" + name + ".act", palette);
}

// A tongue of flame, flickering from frame to frame.
double flame(int x, int y, int frame) {
    const double sway = 4.0 * std::sin(y * 0.15 + frame * 0.8);
    const double width = 18.0 * (y / 63.0) * (1.0 - y / 80.0) + 2.0;
    const double d = std::fabs(x - 31.5 - sway) / width;
    return d >= 1.0 ? 0.0 : (1.0 - d) * (0.4 + 0.6 * y / 63.0);
}

// A soft horizontal glow: left end, middle and right end of the selection bar.
double blurLeft(int x, int y, int) {
    return std::max(0.0, 1.0 - std::fabs(y - 34.5) / 35.0) * (x / 103.0) * 0.6;
}
double blurMiddle(int, int y, int) { return std::max(0.0, 1.0 - std::fabs(y - 34.5) / 35.0) * 0.6; }
double blurRight(int x, int y, int) {
    return std::max(0.0, 1.0 - std::fabs(y - 34.5) / 35.0) * ((103 - x) / 103.0) * 0.6;
}

// The statistics picture: a dark stone wall with a lighter right-hand column for the text.
double statsWall(int x, int y, int) {
    const double mortar = (y % 40 < 2 || (x + (y / 40) * 37) % 80 < 2) ? 0.05 : 0.0;
    const double stone = 0.18 + 0.06 * std::sin(x * 0.05) * std::cos(y * 0.07) - mortar;
    return x >= 414 ? stone + 0.12 : stone;
}

// Soft clouds: the added colour stays dim (the pass adds palette entries 0..63).
double clouds(int x, int y, int) {
    const double a = std::sin(x * 2.0 * PI / 64.0) * std::cos(y * 2.0 * PI / 128.0);
    const double b = std::sin((x + y) * 2.0 * PI / 256.0);
    return 0.5 + 0.3 * a + 0.2 * b;
}

// A wisp of mist drifting across the lower part of the overlay, one position per picture.
double mist(int x, int y, int frame) {
    const double centre = frame * 640.0 / 30.0;
    const double d = std::hypot((x - centre) / 120.0, (y - 200.0) / 30.0);
    return d >= 1.0 ? 0.0 : (1.0 - d) * 0.5;
}

std::string frameName(const char* format, int n) {
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

// A bat: a body quad and two wing triangles per side, four frames of wing beat.
std::string batModel() {
    const int frames = 4, vertexCount = 8, polyCount = 5;
    std::string t = "// .KFM version\n8\n";
    t += "// vertexCount,polyCount,textureCount,partCount,frameCount\n" +
         std::to_string(vertexCount) + "," + std::to_string(polyCount) + ",1,1," +
         std::to_string(frames) + "\n";
    t += "// useCollisionListFlag\n0\n// transparentPixelFlag\n0\n";
    t += "// disableBackfaceCulling\n1\n// envMapListFlag\n0\n";
    t += "// vertex list: x,y,z\n";
    for (int f = 0; f < frames; ++f) {
        const double lift = 160.0 * std::sin(f * 2.0 * PI / frames);
        const long up = std::lround(lift);
        // Body: nose, tail, two shoulders; wings: left tip, left back, right tip, right back.
        const long v[vertexCount][3] = {{0, 0, 96},   {0, 0, -96},  {-48, 0, 32}, {48, 0, 32},
                                        {-320, up, 0}, {-160, up / 2, -80},
                                        {320, up, 0}, {160, up / 2, -80}};
        for (const auto& p : v)
            t += std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) +
                 "\n";
    }
    const auto corner = [](int index, int u, int v) {
        return ", " + std::to_string(index) + "," + std::to_string(u << 16) + "," +
               std::to_string(v << 16);
    };
    t += "// poly list: textureIndex, n, verts(index,x2s,y2s)\n";
    t += "0,4" + corner(0, 32, 0) + corner(3, 48, 16) + corner(1, 32, 63) + corner(2, 16, 16) +
         "\n";
    t += "0,3" + corner(2, 16, 16) + corner(4, 0, 32) + corner(5, 8, 48) + "\n";
    t += "0,3" + corner(2, 16, 16) + corner(5, 8, 48) + corner(1, 32, 63) + "\n";
    t += "0,3" + corner(3, 48, 16) + corner(7, 56, 48) + corner(6, 63, 32) + "\n";
    t += "0,3" + corner(3, 48, 16) + corner(1, 32, 63) + corner(7, 56, 48) + "\n";
    t += "// texture list\nMENUBAT.RAW\n";
    t += "// part list (vertexCount, polyCount)\n" + std::to_string(vertexCount) + "," +
         std::to_string(polyCount) + "\n";
    return t;
}

double batSkin(int x, int y, int) { return 0.15 + 0.1 * ((x / 8 + y / 8) % 2); }

// A looping course of 240 frames: an ellipse around the moon, tilted, heading along the path.
std::string course(double radiusX, double radiusZ, double height, double tilt) {
    const int frames = 240;
    std::string t = "// version\n1\n// len,loop\n" + std::to_string(frames) + ",1\n";
    t += "// frameList: pos(x,y,z), orient(w,x,y,z)\n";
    for (int i = 0; i < frames; ++i) {
        const double a = 2.0 * PI * i / frames;
        const double x = radiusX * std::cos(a), z = radiusZ * std::sin(a);
        const double y = height + tilt * std::sin(a);
        const double heading = std::atan2(-radiusX * std::sin(a), radiusZ * std::cos(a));
        char line[160];
        std::snprintf(line, sizeof line, "%g,%g,%g, %g,%g,%g,%g\n", x, y, z,
                      std::cos(heading / 2.0), 0.0, std::sin(heading / 2.0), 0.0);
        t += line;
    }
    return t;
}

const char* const CREDITS =
    "\\bGrimholt\n"
    "\n"
    "\\bProgramming\n"
    "The Grimholt team\n"
    "\n"
    "\\bArt\n"
    "Generated placeholders\n"
    "\n"
    "\\bMusic\n"
    "None yet\n"
    "\n"
    "\\ Thank you for playing\n"
    "end\n"
    "This line is never shown.\n";

} // namespace

void addMenuArt(SampleFiles& files) {
    for (int i = 0; i < 8; ++i)
        addPicture(files, frameName("f%02d00", 1 + 2 * i), 64, 64, i, flame, 255, 170, 60);
    addPicture(files, "fblurl", 104, 70, 0, blurLeft, 200, 200, 255);
    addPicture(files, "fblurm", 32, 70, 0, blurMiddle, 200, 200, 255);
    addPicture(files, "fblurr", 104, 70, 0, blurRight, 200, 200, 255);
    addPicture(files, "stats", 640, 480, 0, statsWall, 200, 190, 170);
    addPicture(files, "menucld2", 256, 256, 0, clouds, 160, 160, 200);
    for (int i = 0; i < 30; ++i)
        addPicture(files, frameName("zyr%05d", i), 640, 278, i, mist, 180, 190, 255);
    addPicture(files, "MENUBAT", 64, 64, 0, batSkin, 255, 255, 255);
    addSampleFile(files, "models/menubat.kfm", batModel());
    addSampleFile(files, "data/menu1.pth", course(40.0, 24.0, 6.0, 8.0));
    addSampleFile(files, "data/menu2.pth", course(30.0, 36.0, -4.0, 12.0));
    addSampleFile(files, "data/menu3.pth", course(52.0, 18.0, 12.0, -6.0));
    addSampleFile(files, "data/credits.txt", CREDITS);
}
