#!/usr/bin/env bash
# Includes go one way: each folder of src/ may include only itself and the folders listed
# for it below. Prints every include that breaks the rule and fails if there is one.
#   tests/layout/check_includes.sh [source-root]
set -euo pipefail
root=${1:-$(dirname "$0")/../..}
declare -A allowed=(
    [common]="common"
    [framelist]="common display controls"
    [display]="common image"
    [avi]="common"
    [sound]="common"
    [image]="common"
    [compress]="common avi display image sound"
    [builder]="common avi compress display image framelist controls sound"
    [player]="common"
    [controls]="common"
    [app]="common framelist display image avi compress builder player controls sound"
    [cli]="common framelist display image avi compress builder sound"
)
status=0
for dir in "$root"/src/*/; do
    folder=$(basename "$dir")
    if [ -z "${allowed[$folder]+x}" ]; then
        echo "src/$folder: a folder the include rule does not know; add it to $0"
        status=1
        continue
    fi
    while IFS=: read -r file line text; do
        target=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"$text")
        if [ "$target" != "$folder" ] && [[ " ${allowed[$folder]} " != *" $target "* ]]; then
            echo "${file#"$root"/}:$line: $folder may not include $target: $text"
            status=1
        fi
    done < <(grep -n -H -E '^#include "[a-z]+/' "$dir"* 2>/dev/null || true)
done
exit $status
