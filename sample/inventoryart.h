// inventoryart.h - placeholders for the inventory HUD's files in the sample folder: the panel
// backs, gauges and ammunition icons (art/<name>.raw, .act and .opa), the panel texture
// art/inv3d.raw, data/invsize.txt, the item text table itemlist.txt, the film reel's model and
// the movie "movie3" (movie3/movie3.txt and .mov), so that a fresh program folder has every file
// the HUD and the film projector load.
#pragma once

#include "sample/samplefiles.h"

void addInventoryArt(SampleFiles& files);
