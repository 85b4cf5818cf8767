// safesave.h - the editors' name for the safe save (CSafeSave: a temporary file renamed over the
// old one), which lives in the foundation so that every layer can save through it.
#pragma once

#include "foundation/safesave.h"
