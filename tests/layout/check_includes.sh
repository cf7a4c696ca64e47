#!/usr/bin/env bash
# The include rule of the tree. Prints every include that breaks it and fails if there is one.
#   tests/layout/check_includes.sh [source-root]
# 1. Each folder of src/ includes only itself and the folders listed for it below.
# 2. The widget-free core (src/common, and every file of a folder with a core.cmake that its
#    gui.cmake does not list) includes no Qt header and no header of a Qt side (a file a
#    gui.cmake lists, or any file of src/app or src/controls). src/cli includes Qt Core headers
#    only, never Qt Gui or Qt Widgets.
# 3. fuzz/ builds on the core and src/cli: no Qt header, no header of a Qt side.
# 4. tests/, bench/ and fuzz/ name a header of src/ as "folder/File.h"; src/ includes nothing of
#    theirs.
# 5. Everywhere: project headers are quoted, never in angle brackets, and no include climbs
#    with "../" or starts at "/"; a quoted include names a file that is there.
# QT_INCLUDE_DIR may name Qt's include folder (the one holding QtCore/); else it is looked for.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
declare -A allowed=(
    [common]="common"
    [framelist]="common image display controls sound"
    [display]="common image"
    [avi]="common"
    [sound]="common"
    [image]="common"
    [compress]="common avi display image sound"
    [builder]="common avi compress display image framelist controls sound"
    [player]="common sound"
    [controls]="common"
    [app]="common framelist display image avi compress builder player controls sound"
    [cli]="common framelist display image avi compress builder sound"
)
qtSides=" app controls cli "
status=0
fail() {
    echo "$1"
    status=1
}

for dir in "$root"/src/*/; do
    folder=$(basename "$dir")
    if [ -z "${allowed[$folder]+x}" ]; then
        fail "src/$folder: a folder the include rule does not know; add it to tests/layout/check_includes.sh"
    fi
done

# The Qt sides of folders that also have a core: the files their gui.cmake lists.
declare -A guiFile=()
for gui in "$root"/src/*/gui.cmake; do
    [ -e "$gui" ] || continue
    folder=$(basename "$(dirname "$gui")")
    for name in $(grep -oE '[A-Za-z0-9_]+\.(h|hpp|cpp)' "$gui" || true); do
        guiFile[src/$folder/$name]=1
    done
done

# Which side of the wall a file of src/ is on (core, qt or cli), into `sideOf`.
SideOf() {
    local rel=$1 folder
    folder=${rel#src/}
    folder=${folder%%/*}
    if [ "$folder" = cli ]; then
        sideOf=cli
    elif [[ "$qtSides" == *" $folder "* ]] || [ -n "${guiFile[$rel]+x}" ]; then
        sideOf=qt
    elif [ "$folder" = common ] || [ -e "$root/src/$folder/core.cmake" ]; then
        sideOf=core
    else
        sideOf=qt # a folder with neither: not part of the core
    fi
}

qtInclude=${QT_INCLUDE_DIR:-}
if [ -z "$qtInclude" ]; then
    for d in /usr/include/*/qt6 /usr/include/qt6 /usr/local/include/qt6; do
        if [ -d "$d/QtCore" ]; then
            qtInclude=$d
            break
        fi
    done
fi
# Whether a Qt header is one of Qt Core's.
IsQtCore() {
    local name=$1
    case $name in
    QtCore/*) return 0 ;;
    Qt*/*) return 1 ;;
    esac
    [ -n "$qtInclude" ] && [ -e "$qtInclude/QtCore/$name" ]
}

# Names of every header outside src/, for includes that tests find through an include folder.
declare -A outsideName=()
while IFS= read -r -d '' f; do
    outsideName[$(basename "$f")]=1
done < <(find "$root/tests" "$root/bench" "$root/fuzz" -type f \( -name '*.h' -o -name '*.hpp' \) -print0 2>/dev/null)

srcFolders=" $(cd "$root/src" && ls -d */ | tr -d / | tr '\n' ' ') "

Check() {
    local rel=$1 line=$2 text=$3 where=$4 side=$5
    local named form path first target="" targetRel="" own
    [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*(.*)$ ]]
    named=${BASH_REMATCH[1]}
    case $named in
    \"*) form=quoted ;;
    \<*) form=angle ;;
    *) return 0 ;; # a macro: nothing to check
    esac
    path=${named:1}
    path=${path%%[\">]*}
    first=${path%%/*}
    local at="$rel:$line"
    if [[ "$path" == /* || "/$path/" == */../* || "/$path/" == */./* ]]; then
        fail "$at: an include that climbs out of the folders: $text"
        return 0
    fi
    if [ "$form" = angle ]; then
        if [[ "$path" == */* ]] && [[ "$srcFolders" == *" $first "* || " src tests support bench fuzz " == *" $first "* ]]; then
            fail "$at: a project header in angle brackets: $text"
            return 0
        fi
        if [[ "$path" == Q* ]]; then
            if [ "$side" = core ] || [ "$where" = fuzz ]; then
                fail "$at: the widget-free core includes no Qt header: $text"
            elif [ "$side" = cli ] && ! IsQtCore "$path"; then
                fail "$at: src/cli includes Qt Core headers only: $text"
            fi
        fi
        return 0
    fi
    own=${rel%/*}
    if [ "$first" = src ] || [ "$first" = tests ]; then
        fail "$at: name a header as folder/File.h, not from the top of the tree: $text"
        return 0
    fi
    if [ "$where" = src ]; then
        local folder=${rel#src/}
        folder=${folder%%/*}
        if [[ "$path" != */* ]]; then
            if [ -e "$root/$own/$path" ]; then
                return 0 # its own folder
            fi
            fail "$at: not a file of src/$folder: $text"
            return 0
        fi
        if [[ "$srcFolders" != *" $first "* ]] || [ ! -e "$root/src/$path" ]; then
            fail "$at: not a header of src/ (src includes nothing of tests, bench or fuzz): $text"
            return 0
        fi
        target=$first
        targetRel=src/$path
        if [ "$target" != "$folder" ] && [[ " ${allowed[$folder]:-} " != *" $target "* ]]; then
            fail "$at: $folder may not include $target: $text"
            return 0
        fi
    else
        if [[ "$path" != */* ]]; then
            if [ -e "$root/$own/$path" ] || [ -n "${outsideName[$path]+x}" ]; then
                return 0
            fi
            fail "$at: a header of src/ named without its folder, or no header at all: $text"
            return 0
        fi
        if [ -e "$root/tests/$path" ] || [ -e "$root/$own/$path" ]; then
            return 0 # a test-side header
        fi
        if [[ "$srcFolders" != *" $first "* ]] || [ ! -e "$root/src/$path" ]; then
            fail "$at: names no header of src/ or tests/: $text"
            return 0
        fi
        targetRel=src/$path
    fi
    SideOf "$targetRel"
    if { [ "$side" = core ] || [ "$where" = fuzz ]; } && [ "$sideOf" = qt ]; then
        fail "$at: the widget-free core includes no header of a Qt side: $text"
    fi
    return 0
}

cd "$root"
while IFS= read -r hit; do
    rel=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    where=${rel%%/*}
    side=outside
    if [ "$where" = src ]; then
        SideOf "$rel"
        side=$sideOf
    fi
    Check "$rel" "$line" "$text" "$where" "$side"
done < <(grep -rnHE '^[[:space:]]*#[[:space:]]*include' --include='*.h' --include='*.hpp' \
    --include='*.cpp' --include='*.cc' --include='*.c' --include='*.inc' src tests bench fuzz || true)
exit $status
