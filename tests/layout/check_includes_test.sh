#!/usr/bin/env bash
# The include check catches what it says it catches: on a copy of the tree's sources, each bad
# include below is planted in turn; the check must fail on it and name it, and must pass on the
# copy as it is.
#   tests/layout/check_includes_test.sh [source-root]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
check=$root/tests/layout/check_includes.sh
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cd "$root"
find src tests bench fuzz -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cmake' \
    -o -name CMakeLists.txt \) -print0 | tar --null -cf - -T - | tar -xf - -C "$copy"

failures=0
if ! out=$("$check" "$copy" 2>&1); then
    echo "the check fails on the tree as it is:"
    echo "$out"
    failures=1
fi

# file | line planted at its top | a part of the message the check must print
cases=(
    'src/image/ImageReader.cpp|#include "display/DibFormat.h"|image may not include display'
    'src/player/MovieFile.cpp|#  include "app/Fu1.h"|player may not include app'
    'src/avi/Avi.cpp|#include <QString>|includes no Qt header'
    'src/common/Exceptions.cpp|#include <QtWidgets/QWidget>|includes no Qt header'
    'src/framelist/FileList.cpp|#include "controls/Mrpanel.h"|no header of a Qt side'
    'src/display/DibFormat.cpp|#include "display/ListBox.h"|no header of a Qt side'
    'src/builder/FrameReader.cpp|#include "builder/Fbwnd.h"|no header of a Qt side'
    'src/compress/MovieFormats.cpp|#include "../display/DibFormat.h"|climbs out'
    'src/compress/MovieFormats.cpp|#include </usr/include/stdio.h>|climbs out'
    'src/compress/MovieFormats.cpp|#include <display/DibFormat.h>|angle brackets'
    'src/image/ImageReader.cpp|#include "DibFormat.h"|not a file of src/image'
    'src/common/Exceptions.cpp|#include "support/Fixtures.h"|not a header of src/'
    'src/common/Exceptions.cpp|#include "common/NoSuchFile.h"|not a header of src/'
    'src/cli/CliOptions.cpp|#include <QWidget>|Qt Core headers only'
    'src/cli/CliOptions.cpp|#include <QtGui/QImage>|Qt Core headers only'
    'fuzz/ImageFuzz.cpp|#include "app/Fu1.h"|no header of a Qt side'
    'fuzz/ImageFuzz.cpp|#include "display/Preview.h"|no header of a Qt side'
    'fuzz/ImageFuzz.cpp|#include <QString>|includes no Qt header'
    'tests/common/FileIdentityTest.cpp|#include "../../src/common/FileIdentity.h"|climbs out'
    'tests/common/FileIdentityTest.cpp|#include "src/common/FileIdentity.h"|not from the top'
    'tests/common/FileIdentityTest.cpp|#include "FileIdentity.h"|without its folder'
    'bench/MakeFrames.cpp|#include <common/ByteOrder.h>|angle brackets'
)
for c in "${cases[@]}"; do
    IFS='|' read -r file planted expect <<<"$c"
    cp "$copy/$file" "$copy/$file.orig"
    { echo "$planted"; cat "$copy/$file.orig"; } >"$copy/$file"
    if out=$("$check" "$copy" 2>&1); then
        echo "not caught: $planted in $file"
        failures=1
    elif ! grep -qF -- "$expect" <<<"$out" || ! grep -qF -- "$file:1:" <<<"$out"; then
        echo "caught without '$expect' at $file:1 for $planted:"
        echo "$out"
        failures=1
    fi
    mv "$copy/$file.orig" "$copy/$file"
done

# A folder of src/ that the rule does not know.
mkdir "$copy/src/extra"
echo '#include "common/Exceptions.h"' >"$copy/src/extra/Extra.cpp"
if out=$("$check" "$copy" 2>&1) || ! grep -qF "src/extra: a folder the include rule does not know" <<<"$out"; then
    echo "an unknown folder of src/ is not caught: $out"
    failures=1
fi
rm -r "$copy/src/extra"

[ "$failures" = 0 ] && echo "${#cases[@]} planted includes caught; the tree passes"
exit $failures
