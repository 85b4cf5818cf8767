// fogprecompute.h - computing every camera's fog image and PVS list anew: their files are
// deleted and each camera is visited once, which computes and writes them again. The S3D
// import and the fog editor run it. Main thread only.
#pragma once

class C3DSCamera;
class CMorvexSet;

// Deletes the camera's backdrop\<name>.fog and backdrop\<name>.pvs (nothing when the name is not
// a plain name) and empties and frees its PVS list.
void dropCameraFogAndPVS(C3DSCamera& camera);

// Deletes backdrop\<camera>.fog and backdrop\<camera>.pvs of every camera (a camera whose name
// is not a plain name keeps its files) and frees its PVS list; then in the game's video mode
// makes each camera current in turn and draws its frame with "Computing fog/pvs %d of %d.
// Press ESC to cancel." (the camera's index and the count). Escape stops early with the message
// "Not all fog files were computed."; the menus' video mode comes back at the end.
void precomputeFogAndPVS(CMorvexSet* set);
