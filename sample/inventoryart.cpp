// inventoryart.cpp - the sample's placeholder files of the inventory HUD and the film reels.
#include "sample/inventoryart.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace {

// A palette ramp from black to the tint.
std::string ramp(int red, int green, int blue) {
    std::string palette(768, '\0');
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i * 3)] = char(red * i / 255);
        palette[size_t(i * 3 + 1)] = char(green * i / 255);
        palette[size_t(i * 3 + 2)] = char(blue * i / 255);
    }
    return palette;
}

// art/<name>.raw, .act and .opa of a width x height picture: shade(x, y) gives the palette index
// (the ramp's level), opacity(x, y) the opacity.
void addPicture(SampleFiles& files, const std::string& name, int width, int height,
                const std::string& palette, const std::function<int(int, int)>& shade,
                const std::function<int(int, int)>& opacity) {
    std::string pixels(size_t(width * height), '\0'), alpha(size_t(width * height), '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pixels[size_t(y * width + x)] = char(shade(x, y));
            alpha[size_t(y * width + x)] = char(opacity(x, y));
        }
    addSampleFile(files, "art/" + name + ".raw", pixels);
    addSampleFile(files, "art/" + name + ".act", palette);
    addSampleFile(files, "art/" + name + ".opa", alpha);
}

// A framed panel back: a dark fill in a light border.
void addPanelBack(SampleFiles& files, const std::string& name, int width, int height) {
    addPicture(
        files, name, width, height, ramp(140, 150, 190),
        [=](int x, int y) {
            const bool border = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
            return border ? 230 : 60;
        },
        [](int, int) { return 160; });
}

// A round icon of the tint with a bright rim.
void addIcon(SampleFiles& files, const std::string& name, int red, int green, int blue) {
    addPicture(
        files, name, 24, 24, ramp(red, green, blue),
        [](int x, int y) {
            const double d = std::hypot(x - 11.5, y - 11.5);
            return d > 9.0 ? 255 : 150 + int(10.0 * (9.0 - d));
        },
        [](int x, int y) { return std::hypot(x - 11.5, y - 11.5) <= 11.0 ? 255 : 0; });
}

// Two upright triangles crossed at right angles, half a unit across, with the texture (keyframed
// model text version 8), so that the model shows from every side.
void addModel(SampleFiles& files, const std::string& name, const char* texture) {
    std::string t = "// .KFM version\n8\n";
    t += "// vertexCount,polyCount,textureCount,partCount,frameCount\n5,2,1,1,1\n";
    t += "// useCollisionListFlag\n0\n// transparentPixelFlag\n0\n";
    t += "// disableBackfaceCulling\n1\n// envMapListFlag\n0\n";
    t += "// vertex list: x,y,z\n-64,0,0\n64,0,0\n0,128,0\n0,0,-64\n0,0,64\n";
    t += "// poly list: textureIndex, n, verts(index,x2s,y2s)\n";
    t += "0,3, 0,0,4194304, 1,4194304,4194304, 2,2097152,0\n";
    t += "0,3, 3,0,4194304, 4,4194304,4194304, 2,2097152,0\n";
    t += std::string("// texture list\n") + texture + "\n";
    t += "// part list (vertexCount, polyCount)\n5,2\n";
    addSampleFile(files, "models/" + name, t);
}

constexpr int MOVIE_FRAMES = 4;
constexpr int MOVIE_FRAME_BYTES = 8192;

} // namespace

void addInventoryArt(SampleFiles& files) {
    addPanelBack(files, "invback", 208, 96);
    addPanelBack(files, "invback2", 96, 96);
    addPanelBack(files, "weapback", 208, 96);
    addPanelBack(files, "weapback2", 96, 96);
    addPicture(
        files, "battery", 16, 32, ramp(230, 230, 120),
        [](int x, int y) { return x < 1 || x > 14 || y < 3 || y > 30 ? 255 : 0; },
        [](int x, int y) { return x < 1 || x > 14 || y < 3 || y > 30 ? 255 : 0; });
    addPicture(
        files, "hbar1", 27, 64, ramp(220, 30, 30), [](int, int y) { return 120 + y * 2; },
        [](int x, int) { return x > 2 && x < 24 ? 255 : 0; });
    addPicture(
        files, "hbar2", 27, 64, ramp(220, 220, 220), [](int, int) { return 255; },
        [](int x, int y) { return x < 2 || x > 24 || y < 2 || y > 61 ? 255 : 0; });
    addIcon(files, "tommyclip24x24", 120, 120, 120);
    addIcon(files, "bullet24x24", 200, 160, 60);
    addIcon(files, "lithium24x24", 120, 200, 255);
    addIcon(files, "mercurybullet24x24", 200, 200, 210);
    addIcon(files, "shotshell24x24", 200, 40, 40);
    addIcon(files, "silverbullet24x24", 230, 230, 240);
    addIcon(files, "holybullet24x24", 255, 230, 120);
    // The panel texture: the wide panel in texels 0,0 to 240,96, the square one in 0,160 to
    // 96,256, each a gradient under a bright edge; the rest transparent.
    addPicture(
        files, "inv3d", 256, 256, ramp(90, 110, 170),
        [](int x, int y) {
            if (y < 96 && x < 240) return x < 3 || y < 3 || x > 236 || y > 92 ? 255 : 80 + y;
            if (y >= 160 && x < 96) return x < 3 || y < 163 || x > 92 || y > 252 ? 255 : y - 60;
            return 0;
        },
        [](int x, int y) { return (y < 96 && x < 240) || (y >= 160 && x < 96) ? 255 : 0; });
    addSampleFile(files, "data/invsize.txt", "208,96\n");
    addSampleFile(files, "itemlist.txt",
                  "\"gat.kfm\", \"Pistol\", \"A six-shot revolver.\"\n"
                  "\"gatbullet.kfm\", \"Bullets\", \"Rounds for the pistol.\"\n"
                  "\"silverbullet.kfm\", \"Silver bullets\", \"They hurt what lead does not.\"\n"
                  "\"filmreel.kfm\", \"Film reel\", \"A reel of film for a projector.\"\n");
    addModel(files, "filmreel.kfm", "INV3D.RAW");
    addModel(files, "gatbullet.kfm", "INV3D.RAW");
    addModel(files, "gat.kfm", "INV3D.RAW");
    // The other hand weapons and the shells and rounds they throw.
    for (const char* m : {"shotgun.kfm", "elephantgun.kfm", "tommygun.kfm", "melee.kfm",
                          "shoveit.kfm", "crossbow.kfm", "flamegun.kfm", "shell.kfm", "bullet.kfm"})
        addModel(files, m, "INV3D.RAW");
    addSampleFile(files, "movie3/movie3.txt", std::to_string(MOVIE_FRAMES) + "\n");
    std::string frames(size_t(MOVIE_FRAMES * MOVIE_FRAME_BYTES), '\0');
    for (int f = 0; f < MOVIE_FRAMES; ++f)
        for (int i = 0; i < MOVIE_FRAME_BYTES; ++i)
            frames[size_t(f * MOVIE_FRAME_BYTES + i)] = char(((i / 64 + f * 8) % 32) << 3);
    addSampleFile(files, "movie3/movie3.mov", frames);
}
