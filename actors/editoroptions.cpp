// editoroptions.cpp - the mission editor's options in the section "Editor" of the settings file.
#include "actors/editoroptions.h"

#include "actors/mission.h"
#include "foundation/inifile.h"

int32_t disableMouseHitOnBarriers = 0;
int32_t dynamicRenderMode = 1;
int32_t confirmNewActorNames = 1;

void CMorvexMission::readEditorOptions(CIniFile& ini) {
    renderSky = 0;
    renderWater = 0;
    fullLight = 1;
    disableMouseHitOnBarriers = 0;
    iniGetUnsigned(ini, "renderSkyInEditor", renderSky);
    iniGetUnsigned(ini, "renderWaterInEditor", renderWater);
    iniGetUnsigned(ini, "fullLightInEditor", fullLight);
    iniGetUnsigned(ini, "disableMouseHitOnBarriers", disableMouseHitOnBarriers);
    iniGetUnsigned(ini, "dynamicRenderMode", dynamicRenderMode);
    iniGetUnsigned(ini, "confirmNewActorNames", confirmNewActorNames);
}

void CMorvexMission::writeEditorOptions(CIniFile& ini) {
    iniSetInt(ini, "renderSkyInEditor", renderSky);
    iniSetInt(ini, "renderWaterInEditor", renderWater);
    iniSetInt(ini, "fullLightInEditor", fullLight);
    iniSetInt(ini, "disableMouseHitOnBarriers", disableMouseHitOnBarriers);
    iniSetInt(ini, "dynamicRenderMode", dynamicRenderMode);
    iniSetInt(ini, "confirmNewActorNames", confirmNewActorNames);
}
