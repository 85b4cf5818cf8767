#!/usr/bin/env bash
# check_layers_test.sh - the layer check passes on the tree and fails, naming the file and line,
# on copies of the tree with one planted fault each.
# Usage: check_layers_test.sh SOURCE_TREE
source "$(dirname "$0")/testlib.sh" "$@"

# A copy of the engine folders and the scripts.
copy_tree() {
    local dest=$1
    mkdir -p "$dest"
    (cd "$src" && for d in platform foundation raster ui scene sound sets actors skeletal game \
        characters monsters weapons props shape meshopt plugins tools editors scripts; do
        [ -d "$d" ] && cp -r "$d" "$dest/"
    done)
}

# expect_fault NAME FILE LINE-TEXT PATTERN: plants LINE-TEXT as the last line of FILE in a fresh
# copy and expects the check to fail with a message matching PATTERN.
expect_fault() {
    local name=$1 file=$2 text=$3 pattern=$4 dest="$work/$1" out
    copy_tree "$dest"
    printf '%s\n' "$text" >> "$dest/$file"
    local line
    line=$(wc -l < "$dest/$file")
    out=$(bash "$dest/scripts/check_layers.sh" "$dest" 2>&1)
    local rc=$?
    [ $rc -eq 1 ] || fail "$name: exit code $rc, expected 1"
    echo "$out" | grep -q "^$file:$line: $pattern" || fail "$name: no line '$file:$line: $pattern' in: $out"
}

# expect_clean NAME FILE LINE-TEXT: the planted line is allowed.
expect_clean() {
    local name=$1 file=$2 text=$3 dest="$work/$1" out
    copy_tree "$dest"
    printf '%s\n' "$text" >> "$dest/$file"
    out=$(bash "$dest/scripts/check_layers.sh" "$dest" 2>&1) || fail "$name: refused: $out"
}

out=$(bash "$src/scripts/check_layers.sh" "$src" 2>&1) || fail "the tree itself: $out"

expect_fault upward raster/screen.cpp '#include "game/game.h"' 'upward include of game/game.h'
expect_fault upward_header ui/bitfont.h '#include "scene/floatmath.h"' 'upward include of scene/floatmath.h'
expect_fault host_sdl raster/screen.cpp '#include <SDL.h>' 'host header SDL.h'
expect_fault host_posix foundation/pod.cpp '#include <unistd.h>' 'host header unistd.h'
expect_fault host_macro ui/bitfont.cpp '#include FT_FREETYPE_H' 'host header FT_FREETYPE_H'
expect_clean downward game/game.cpp '#include "raster/screen.h"'
expect_clean standard raster/screen.cpp '#include <cstdint>'
expect_clean intrinsics raster/screen.cpp '#include <immintrin.h>'
expect_clean listed scene/camera.cpp '#include "sets/set.h"'
expect_clean file_layer foundation/fileio.cpp '#include <unistd.h>'
expect_clean peers sets/set.cpp '#include "props/props.h"'
expect_clean peers_down game/game.cpp '#include "sets/set.h"'
expect_fault world_from_scene scene/camera.cpp '#include "actors/mission.h"' 'upward include of actors/mission.h'
expect_fault editor_from_runtime game/frontend.cpp '#include "editors/files/filemanager.h"' 'include of editors/files/filemanager.h outside editors/'
expect_fault editor_from_listed foundation/settings.cpp '#include "editors/models/kfmeditor.h"' 'include of editors/models/kfmeditor.h outside editors/'
expect_fault editor_from_tool tools/dismount.cpp '#include "editors/files/filemanager.h"' 'include of editors/files/filemanager.h outside editors/'
expect_clean editor_from_startup foundation/startup.cpp '#include "editors/models/kfmeditor.h"'
# A rule with a wildcard on the including side is refused, and allows nothing.
expect_fault wildcard_rule scripts/layers_allowed.txt 'foundation/*.cpp  game/game.h  a wildcard' 'wildcard on the including side'
expect_clean editor_to_runtime editors/models/kfmeditor.cpp '#include "game/game.h"'

if [ $failures -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "layer check: all cases passed"
