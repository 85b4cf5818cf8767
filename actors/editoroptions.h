// editoroptions.h - the mission editor's editor-wide options, stored with the mission's own
// options (CMorvexMission::readEditorOptions / writeEditorOptions) in the section "Editor" of
// the settings file under the keys "renderSkyInEditor", "renderWaterInEditor",
// "fullLightInEditor", "disableMouseHitOnBarriers", "dynamicRenderMode" and
// "confirmNewActorNames".
#pragma once

#include <cstdint>

// The mouse pick of the editing loop passes through barrier actors (flag).
extern int32_t disableMouseHitOnBarriers;
// How the free views draw the world geometry: 1 flat shade, 2 one colour per cube, 3 ground
// types.
extern int32_t dynamicRenderMode;
// Insert and Replicate ask for the new actor's name (flag).
extern int32_t confirmNewActorNames;
