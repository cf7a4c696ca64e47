#!/usr/bin/env bash
# check_installed_tree.sh STAGE VERSION: checks what `cmake --install` put under STAGE (prefix
# /usr): the file list, the desktop entry, the AppStream metainfo and the MIME type through
# their validators, the icons' sizes, the manual pages through man's warnings, the options
# the manual page and the completion know against --help, the completion itself, and the
# programs run from the staging folder without a display.
set -uo pipefail
stage=$1
version=$2
usr=$stage/usr
id=io.github.flickwright.Flickwright
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Exactly these files, nothing of the build (test programs, libraries, headers).
expected=(
    bin/flickwright
    bin/flickwright-build
    share/applications/$id.desktop
    share/bash-completion/completions/flickwright-build
    share/icons/hicolor/scalable/apps/$id.svg
    share/man/man1/flickwright-build.1
    share/man/man1/flickwright.1
    share/metainfo/$id.metainfo.xml
    share/mime/packages/$id.xml
)
sizes=(16 24 32 48 64 128 256 512)
for s in "${sizes[@]}"; do
    expected+=("share/icons/hicolor/${s}x${s}/apps/$id.png")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$usr" && find . -type f -printf '%P\n' | sort) ||
    fail "the installed files differ from the list above (< expected, > installed)"

# The validators: desktop-file-validate must print nothing at all, its hints included (two
# main categories, for one, list the program twice in some menus).
out=$(desktop-file-validate "$usr/share/applications/$id.desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $out"
grep -E '^(E|W):' <<<"$out" && fail "appstreamcli validate warns: $out"
out=$(appstreamcli validate-tree --no-net "$usr" 2>&1) || fail "appstreamcli validate-tree: $out"
grep -E '^(E|W):' <<<"$out" && fail "appstreamcli validate-tree warns: $out"
newest=$(grep -o '<release version="[^"]*"' "$usr/share/metainfo/$id.metainfo.xml" | head -1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "the newest release in the metainfo is $newest, the program is $version"

# The MIME type: a database built from our file alone knows *.flickwright; every type the
# desktop entry names is one the system or we define.
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
mime=$data/mime
mkdir -p "$mime/packages"
cp "$usr/share/mime/packages/$id.xml" "$mime/packages/"
XDG_DATA_DIRS=$data update-mime-database "$mime" 2>&1 | grep . && fail "update-mime-database complains"
grep -qx 'application/x-flickwright-project:\*\.flickwright' "$mime/globs" ||
    fail "the MIME database does not map *.flickwright to application/x-flickwright-project"
types=$(grep '^MimeType=' "$usr/share/applications/$id.desktop" | cut -d= -f2 | tr ';' ' ')
[ -n "$types" ] || fail "the desktop entry names no MIME types"
for t in $types; do
    [ -f "/usr/share/mime/$t.xml" ] || [ -f "$mime/$t.xml" ] || fail "unknown MIME type $t"
done
icon=$(grep '^Icon=' "$usr/share/applications/$id.desktop" | cut -d= -f2)
[ "$icon" = "$id" ] || fail "the desktop entry's icon $icon is not the installed $id"

# Each PNG is the size its folder says (width and height from the IHDR chunk).
for s in "${sizes[@]}"; do
    png=$usr/share/icons/hicolor/${s}x${s}/apps/$id.png
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$w $h" = "$s $s" ] || fail "$png is $w x $h"
done

# The manual pages, as lintian checks them.
for page in flickwright flickwright-build; do
    file=$usr/share/man/man1/$page.1
    out=$(MAN_DISABLE_SECCOMP=1 LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)
    [ -z "$out" ] || fail "man --warnings $page.1: $out"
    grep -q "$version" "$file" || fail "$page.1 does not give the version $version"
done

# The programs run from the staging folder alone, without a display, and have no run path.
for p in flickwright flickwright-build; do
    readelf -d "$usr/bin/$p" | grep -qE 'RPATH|RUNPATH' && fail "$p has a run path"
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/$p" --version 2>&1) ||
        fail "$p --version exits $?: $out"
    [ "$out" = "$p $version" ] || fail "$p --version says '$out'"
done

# The options the builder knows (its --help) are those the manual page and the completion know.
builder=$usr/bin/flickwright-build
options=$("$builder" --help | grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' | grep -oE -- '--?[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "no options in --help"
page=$(MAN_DISABLE_SECCOMP=1 man -l "$usr/share/man/man1/flickwright-build.1" 2>/dev/null)
for o in $options; do
    grep -qE -- "(^|[ ,])$o([ ,]|$)" <<<"$page" || fail "the manual page lacks $o"
done
grep -q "EXIT STATUS" <<<"$page" || fail "the manual page has no exit statuses"

complete_words() { # the completion's answer for a command line whose last word is being typed
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _flickwright_build
             printf "%s\n" "${COMPREPLY[@]}"' - "$usr/share/bash-completion/completions/flickwright-build" "$@"
}
offered=$(complete_words "$builder" - | sort -u)
[ "$offered" = "$options" ] || fail "the completion offers other options than --help lists:
$(diff <(echo "$options") <(echo "$offered"))"
[ "$(complete_words "$builder" --qu | tr '\n' ' ')" = "--quality --quiet " ] ||
    fail "--qu does not complete to --quality --quiet"
codes=$("$builder" --list-compressors | cut -d' ' -f1 | grep '^M' | sort)
[ "$(complete_words "$builder" -c M | sort)" = "$codes" ] || fail "-c M does not complete to the codes $codes"
[ -z "$(complete_words "$builder" --fps '')" ] || fail "--fps completes to something"
files=$(mktemp -d)
touch "$files/walk.bmp" "$files/walk.lst"
[ "$(complete_words "$builder" "$files/wa" | sort | tr '\n' ' ')" = "$files/walk.bmp $files/walk.lst " ] ||
    fail "frame files are not completed"
rm -rf "$files"

[ "$failures" -eq 0 ] && echo "The installed tree is complete and valid."
exit $((failures > 0))
