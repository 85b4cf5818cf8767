// propmodels.h - the sample's prop models with their textures ("question.kfm", the box actor's
// default model, "flashlit.kfm" and "lantern.kfm", those the light actor's types set, the
// platform's "slider1.kfm", the door's "churchd01.kfm", "candle.kfm", the background
// actor's, the player's hat "stranger-hat.kfm" and the characters' stake "stake_b.kfm"), the water actor's frames "water0.raw" .. "water15.raw" and the lantern's eight
// flicker kernels "lantern0.raw" .. "lantern7.raw" in the art folder, which a lantern reads when
// it is set up.
#pragma once

#include "sample/samplefiles.h"

void addPropModels(SampleFiles& files);
