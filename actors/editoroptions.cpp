// editoroptions.cpp - the mission editor's options in the section "Editor" of the settings file.
#include "actors/editoroptions.h"

#include "actors/mission.h"

// Ties six settings keys to the integers that hold them, so that reading and writing go through
// one table and agree on keys and order. Three targets are fields of a mission and three are the
// globals here, so the table is built anew from the calling mission for each read or write.
int32_t disableMouseHitOnBarriers = 0;
int32_t dynamicRenderMode = 1;
int32_t confirmNewActorNames = 1;

std::array<SSettingKey, 6> editorOptionKeys(CMorvexMission& mission) {
    return {{
        {"Editor", "renderSkyInEditor", &mission.renderSky, eSettingResetBeforeRead, 0},
        {"Editor", "renderWaterInEditor", &mission.renderWater, eSettingResetBeforeRead, 0},
        {"Editor", "fullLightInEditor", &mission.fullLight, eSettingResetBeforeRead, 1},
        {"Editor", "disableMouseHitOnBarriers", &disableMouseHitOnBarriers,
         eSettingResetBeforeRead, 0},
        {"Editor", "dynamicRenderMode", &dynamicRenderMode},
        {"Editor", "confirmNewActorNames", &confirmNewActorNames},
    }};
}

void CMorvexMission::readEditorOptions(CIniFile& ini) {
    readSettingKeys(ini, editorOptionKeys(*this));
}

void CMorvexMission::writeEditorOptions(CIniFile& ini) {
    writeSettingKeys(ini, editorOptionKeys(*this));
}
