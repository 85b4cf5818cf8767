// keyframedmodel.h - the keyframed model manager as the file manager reaches it: freeing every
// model, and the archive list lines of a model named by its file.
//
// STAND-IN: the keyframed models (their files, manager and instances) replace these two
// functions. Main thread only.
#pragma once

#include <cstdio>

// Frees every keyframed model of the manager (none can be loaded yet: nothing to free).
void freeAllKeyFramedModels();
// Writes "models\<name>" and the model's texture lines ("ART\<texture>.RAW", "ART\<texture>.ACT")
// to an open extract list. Until models can be read, it writes nothing and leaves its note for
// the caller (foundation/standin.h).
void writeModelRefsByName(std::FILE* stream, const char* name);
