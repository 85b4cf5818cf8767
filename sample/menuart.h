// menuart.h - placeholders for the title screen, the menu moon scene, the statistics screens and
// the credits in the sample folder: the flame pictures "f0100" .. "f1500" (64 x 64) and the blur
// pictures "fblurl", "fblurm", "fblurr" (104 / 32 / 104 x 70), the statistics picture "stats"
// (640 x 480), the cloud picture "menucld2" (256 x 256), the overlay pictures "zyr00000" ..
// "zyr00029" (640 x 278), the bat model "menubat.kfm" (four flapping frames) with its texture,
// the bat courses data/menu1.pth .. menu3.pth and the credits data/credits.txt.
#pragma once

#include "sample/samplefiles.h"

void addMenuArt(SampleFiles& files);
