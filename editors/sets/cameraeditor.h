// cameraeditor.h - the set editor's camera editor: adds, moves, clones, renames and deletes the
// set's fixed cameras, merges cameras and backdrops from light/camera export files (.lc in the
// models folder), recomputes every camera's PVS list, and renders a camera's backdrop image and
// palette from the world geometry whenever it is placed or named anew.
//
// Backdrops live in the folder "backdrop": "<camera>.raw", 640 x 480 palette indices (one byte
// per pixel, rows top to bottom, no header), and "<camera>.act", the 768-byte palette. They are
// written through a temporary file (the old files stay when a write fails) and only for camera
// names that are plain names. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CMorvexSet;
class C3DSCamera;
class CVector;

constexpr int BACKDROP_WIDTH = 640, BACKDROP_HEIGHT = 480;
constexpr long BACKDROP_IMAGE_BYTES = long(BACKDROP_WIDTH) * BACKDROP_HEIGHT; // 307,200
constexpr long BACKDROP_PALETTE_BYTES = 768;

// The menu loop "Zandrel Camera Editor" until Escape.
void cameraEditor(CMorvexSet& set);

// Moves camera index (it may be the slot after the last camera) with the free viewer: 1 when the
// placement was accepted (position, orientation, lens, view matrix and the default box stored,
// the backdrop rendered), 0 when cancelled. A set without geometry (its geometry name has no
// '.') is an error box saying a scene must be imported first, and 0; showing the old backdrop needs a 640 x 480 screen ("Screen must be
// 640x480!").
int editCamera(CMorvexSet& set, int32_t index);
// Removes the camera; the later cameras and every light's per-camera byte and box move down.
void deleteCamera(CMorvexSet& set, int32_t index);
// Writes the camera's backdrop (640 x 480 from a 639 x 479 render at factor 18 / lens): false
// when a file could not be written (an error box said so).
bool renderCameraBackdrops(CMorvexSet& set, const C3DSCamera& camera);
// Renders the set's scene from the position and angles (pitch, heading, bank) at the projection
// factor (the tangent of half the horizontal field of view) into a render of renderWidth x
// renderHeight, and writes backdrop\<name>.raw (fileWidth x fileHeight; pixels outside the
// render are 0) and backdrop\<name>.act (the screen's palette). False when a file could not be
// written ("Unable to write backdrop", "Unable to write act" boxes; the old files stay).
bool renderBackdropImage(CMorvexSet& set, const CVector& position, const CVector& angles,
                         const char* name, int32_t fileWidth, int32_t fileHeight,
                         int32_t renderWidth, int32_t renderHeight, float factor);

// --- The menu's operations, one each -----------------------------------------------------------
// The name proposed for a clone of a camera named name: its trailing number (never counting the
// first character) plus one, "1" appended while a camera of the set bears the proposal.
std::string proposeCloneName(const CMorvexSet& set, const char* name);
// Every camera named "%s%d" from base and 0, 1, ... and its backdrop rendered anew.
void renameCameras(CMorvexSet& set, const char* base);
// Every camera named "%s%d" from base and 1, 2, ..., its backdrop files copied to the new name.
// The names whose backdrop could not be read are returned (and skipped).
std::vector<std::string> renameCamerasByCopy(CMorvexSet& set, const char* base);
// Merges the cameras of models\<name> (a .lc file): each read camera is named "ncam%d",
// rendered and kept when "Import this camera?" is answered yes. The file is read whole first:
// one that does not open, is of a version other than 1 ("Can't merge version %d LC file") or
// holds a record that does not read is an error box naming it with the reason, and the set
// stays as it was.
void mergeLCFile(CMorvexSet& set, const char* name);
// Copies the backdrop of each camera of models\<name> over that of the first set camera within
// 0.1 in position and orientation. The file cameras whose backdrop could not be read are
// returned (and skipped); a file the merge refuses is an error box, as for mergeLCFile.
std::vector<std::string> mergeBackdrops(CMorvexSet& set, const char* name);
// Recomputes every camera's PVS list ("Recomputing all PVS").
void precomputeAllPVS(CMorvexSet& set);
