// editoroptions.h - the mission editor's editor-wide options, stored with the mission's own
// options (CMorvexMission::readEditorOptions / writeEditorOptions) in the section "Editor" of
// the settings file under the keys "renderSkyInEditor", "renderWaterInEditor",
// "fullLightInEditor", "disableMouseHitOnBarriers", "dynamicRenderMode" and
// "confirmNewActorNames".
#pragma once

#include <array>
#include <cstdint>

#include "foundation/settings.h"

class CMorvexMission;

// The mouse pick of the editing loop passes through barrier actors (flag).
extern int32_t disableMouseHitOnBarriers;
// How the free views draw the world geometry: 1 flat shade, 2 one colour per cube, 3 ground
// types.
extern int32_t dynamicRenderMode;
// Insert and Replicate ask for the new actor's name (flag).
extern int32_t confirmNewActorNames;

// The six keys in file order with the mission's options and the editor-wide ones they move:
// reading first sets renderSky 0, renderWater 0, fullLight 1 and disableMouseHitOnBarriers 0;
// dynamicRenderMode and confirmNewActorNames keep their values when their keys are absent.
std::array<SSettingKey, 6> editorOptionKeys(CMorvexMission& mission);
