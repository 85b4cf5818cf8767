// kfmcopy.h - copying files between the program's folders and a shared folder for the keyframed
// model system: one file quietly or with the editor toolkit's status line and error boxes, and a
// texture's image, palette and opacity files.
//
// Paths are program paths (relative to the program folder, or absolute without a drive). The
// destination is written through a temporary file beside it and renamed over it once complete,
// so a failed copy never leaves a part of a file under its name nor loses the file it replaces.
// Main thread only.
#pragma once

// Copies source to destination: 1 when both files read and wrote without error, 0 when the
// source does not open, the destination cannot be created or a read or write failed. Shows
// nothing.
int copyFileQuiet(const char* source, const char* destination);
// The same, showing "Copying %s -> %s" on the status line before the bytes. A source that does
// not open gives 0 with the error box "Can't open %s" when complain is set, else 1 (nothing
// copied); a destination that cannot be created or written gives the error box "Can't create %s"
// and 0.
int copyFileVerbose(const char* source, const char* destination, int complain);
// For the texture's name without its extension: copies name.raw and name.act (both required)
// and name.opa (when there is one) from sourceFolder to destinationFolder with copyFileVerbose.
// 0 at the first failure, also (with the error box "Can't open %s") when the name joined to a
// folder would leave it (a texture name is a plain name); else 1.
int copyTextureFiles(const char* textureName, const char* sourceFolder,
                     const char* destinationFolder);
