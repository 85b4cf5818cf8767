// inventoryhud.h - the inventory part of the game HUD: its images (panel backs, gauges and the
// ammunition icons, from "art"), the panel sizes of data\invsize.txt, the item text table, and
// the panels drawn from the texture INV3D.RAW. CInventory::drawHud (the 3D part, inside the set's
// render pass) and CInventory::drawHudOverlay (the 2D part, after the scene) draw them for the
// local hero; both first load the images again when the screen height changed. Main thread;
// nothing is allocated while drawing.
#pragma once

#include <cstdint>

class CMorvexActor;

constexpr int INVENTORY_PANEL_WIDTH = 208; // without data\invsize.txt
constexpr int INVENTORY_PANEL_HEIGHT = 96;
constexpr int INVENTORY_LOW_SCREEN = 384; // below it the HUD is drawn at half size
constexpr int INVENTORY_TEXT_COLOUR = 248;
constexpr int INVENTORY_GAUGE_COLOUR = 2;

// Reads data\invsize.txt ("%d,%d": panel width, height; without it 208 and 96), loads the HUD
// images (halved below 384 rows), reads itemlist.txt from the program folder and remembers the
// screen height. A missing image is the alpha bitmap's fatal report.
void loadInventoryImages();
// The first step of loadInventoryImages: reads data\invsize.txt into the panel sizes, one line
// "%d,%d" (width, height, each 1 to 1024); without the file, or when its line is not such a
// pair, they are 208 and 96.
void readInventoryPanelSize();
// Releases the HUD images.
void freeInventoryImages();
// The panel sizes in use (from invsize.txt) and the screen height at the last load (0: none).
int inventoryPanelWidth();
int inventoryPanelHeight();
int inventoryImagesHeight();

// One item model in a small 3D window of size x size pixels at (x, y), turned by yaw about the
// vertical axis, lit by the HUD-model light that circles it; intensity below 65000 draws it faded.
void drawItemModel(CMorvexActor* item, int x, int y, int size, float yaw, int32_t intensity);
// One translucent panel over the screen rectangle (inclusive), from INV3D.RAW's wide region
// (texels 0,0 to 240,96) or square region (0,160 to 96,256), at shade 0..65535; the rectangle is
// added to the camera's dirty rectangles while a scene is open.
void drawWidePanel(int left, int top, int right, int bottom, int32_t shade);
void drawSmallPanel(int left, int top, int right, int bottom, int32_t shade);
