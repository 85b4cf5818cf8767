// kfmeditor.h - the keyframed model editor: a key-driven full-screen loop that shows a keyframed
// model from an orbiting camera and offers loading and saving, S3D import and export, a trip
// through the shape editor, texture packing, reduction, cleanup, placement and copying a model
// with its textures to and from a shared network folder.
//
// The editor owns no model: it works on the one passed in and leaves it loaded (or freed by a
// cancelled import) when it returns. It switches the screen to the game's resolution at 32 bits
// per pixel on entry and back to 640 x 480 x 32 on leaving, and leaving frees every model of the
// keyframed model manager, so a caller keeps no manager pointer across a visit. Escape (or the
// program quitting) leaves; while the model holds edits not saved, "Save changes?" is asked first
// (Escape there stays in the editor). Main thread only.
#pragma once

#include <cstdint>

class CKeyFramedModel;

constexpr int KFM_NETWORK_FOLDER_SIZE = 201; // the network path typed (200 characters)

// What the editor keeps for the whole program run: the number of the last screenshot
// ("zyr%d.pcx", counted from 1) and the network folder, as last typed ("t:\" names no folder on
// this host: the user types an absolute path).
struct SKfmEditorSession {
    int32_t screenshotCount = 0;
    char networkFolder[KFM_NETWORK_FOLDER_SIZE] = "t:\\";
};
extern SKfmEditorSession gKfmEditorSession;

void keyFramedModelEditor(CKeyFramedModel* model);
