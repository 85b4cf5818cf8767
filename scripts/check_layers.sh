#!/usr/bin/env bash
# check_layers.sh - checks the layer order of the engine's folders and where host headers may be
# included. Prints one line per fault, "file:line: reason", and exits 1 when there is any.
#
# Usage: scripts/check_layers.sh [TREE]   (TREE defaults to the repository this script lives in)
#
# Rules (HACKING.md explains them):
#  - The subsystem folders form layers, from the ground up in the order of LAYERS below; the
#    folders of one entry (the game world) are peers. A file may include a header of its own
#    folder, of a peer or of a lower folder. An include that points up is a fault unless
#    scripts/layers_allowed.txt lists it.
#  - editors/ is the top layer: only editors/ and start-up (EDITOR_ENTRY_FILES) include its
#    headers, whatever scripts/layers_allowed.txt says; the runtime opens an editor through the
#    entries that start-up fills.
#  - Host headers (SDL, libav*, FreeType, fontconfig, libpng, the operating system's) are included
#    only by platform/, the file layer, the socket layer and the sample generator. The C and C++
#    standard headers, the compiler's intrinsics headers and the archive layer's CRC library are
#    not host headers.
set -uo pipefail

tree=${1:-$(cd "$(dirname "$0")/.." && pwd)}
allowed_file="$tree/scripts/layers_allowed.txt"

LAYERS=(platform foundation raster ui scene sound
        "sets actors skeletal game characters monsters weapons props"
        shape meshopt plugins tools editors)

# The only files outside editors/ that include an editor's header: start-up fills the entries.
EDITOR_ENTRY_FILES=(foundation/startup.cpp foundation/startup.h)

# Files that may include host headers besides platform/ and sample/: the file and socket layers.
HOST_FILES=(foundation/fileio.cpp foundation/hostpath.cpp foundation/filefind.cpp
            foundation/socket.cpp)

# Headers that are part of the compiler, not of the host: intrinsics and the processor probe.
COMPILER_HEADERS=(immintrin.h emmintrin.h xmmintrin.h pmmintrin.h tmmintrin.h smmintrin.h
                  nmmintrin.h wmmintrin.h cpuid.h)
# The archive layer's CRC library, allowed in the archive files only.
CRC_HEADERS=(isa-l/crc.h isa-l.h zlib.h)
CRC_FILES=(foundation/podcrc.cpp foundation/podfile.cpp)

# The C headers of the C library that the C++ standard also offers as <cname>. Any other name
# ending in .h or holding a '/' is a host header.
C_HEADERS=(assert.h ctype.h errno.h float.h inttypes.h limits.h locale.h math.h setjmp.h
           signal.h stdarg.h stddef.h stdint.h stdio.h stdlib.h string.h time.h wchar.h wctype.h)

declare -A rank
FOLDERS=()
for i in "${!LAYERS[@]}"; do
    for f in ${LAYERS[$i]}; do
        rank[$f]=$i
        FOLDERS+=("$f")
    done
done

in_list() {
    local needle=$1; shift
    local x
    for x in "$@"; do [ "$x" = "$needle" ] && return 0; done
    return 1
}

# The allowed upward includes: "FILE HEADER-PATTERN  reason" per line, the header a shell pattern.
# A rule names one including file: a wildcard there is a fault of the list itself.
allow_from=()
allow_to=()
list_faults=()
if [ -f "$allowed_file" ]; then
    listno=0
    while read -r from to _; do
        listno=$((listno + 1))
        case "$from" in ''|'#'*) continue ;; esac
        if [[ $from == *[\*?[]* ]]; then
            list_faults+=("scripts/layers_allowed.txt:$listno: wildcard on the including side ($from)")
            continue
        fi
        allow_from+=("$from")
        allow_to+=("$to")
    done < "$allowed_file"
fi

is_allowed() {
    local file=$1 header=$2 i
    for i in "${!allow_from[@]}"; do
        # shellcheck disable=SC2053
        if [[ $file == ${allow_from[$i]} && $header == ${allow_to[$i]} ]]; then
            return 0
        fi
    done
    return 1
}

faults=0
fault() {
    echo "$1"
    faults=$((faults + 1))
}
for f in "${list_faults[@]}"; do fault "$f"; done

cd "$tree" || exit 2
for folder in "${FOLDERS[@]}"; do
    [ -d "$folder" ] || continue
    # Only the include lines, as "file:line:text" (grep reads the files; bash would be slow).
    while IFS= read -r record; do
        file=${record%%:*}
        record=${record#*:}
        lineno=${record%%:*}
        line=${record#*:}
        [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*(.*)$ ]] || continue
        target=${BASH_REMATCH[1]}
        if [[ $target =~ ^\"([^\"]+)\" ]]; then
            header=${BASH_REMATCH[1]}
            to=${header%%/*}
            [ "$to" = "$header" ] && continue          # a header beside the file
            [ -n "${rank[$to]+x}" ] || continue         # not an engine folder
            if [ "$to" = editors ] && [ "$folder" != editors ]; then
                in_list "$file" "${EDITOR_ENTRY_FILES[@]}" ||
                    fault "$file:$lineno: include of $header outside editors/ (the runtime never includes an editor; start-up fills its entries)"
                continue
            fi
            if (( ${rank[$to]} > ${rank[$folder]} )) && ! is_allowed "$file" "$header"; then
                fault "$file:$lineno: upward include of $header ($folder/ is below $to/)"
            fi
        else
            if [[ $target =~ ^\<([^\>]+)\> ]]; then
                header=${BASH_REMATCH[1]}
            else
                header=$target                          # a macro include (FreeType's)
            fi
            [[ $header == */* || $header == *.h || ! $header =~ ^[a-z_0-9]+$ ]] || continue
            in_list "$header" "${C_HEADERS[@]}" && continue
            in_list "$header" "${COMPILER_HEADERS[@]}" && continue
            if in_list "$header" "${CRC_HEADERS[@]}" && in_list "$file" "${CRC_FILES[@]}"; then
                continue
            fi
            [ "$folder" = platform ] && continue
            in_list "$file" "${HOST_FILES[@]}" && continue
            fault "$file:$lineno: host header $header outside platform/ and the file and socket layers"
        fi
    done < <(find "$folder" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
             xargs -0 -r grep -Hn -E '^[[:space:]]*#[[:space:]]*include')
done

if (( faults > 0 )); then
    echo "check_layers: $faults fault(s); see HACKING.md, \"Layers\"" >&2
    exit 1
fi
exit 0
