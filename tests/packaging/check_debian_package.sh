#!/usr/bin/env bash
# check_debian_package.sh BUILD OUT VERSION: makes the Debian package with cpack into OUT and
# checks it: its name, that its dependencies are run-time packages (no -dev, no compiler, no
# test or build tool) and include the libraries the programs link, and that it holds the
# programs and the desktop files under /usr.
set -uo pipefail
build=$1
out=$2
version=$3
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
rm -rf "$out"
mkdir -p "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log"
    exit 1
}
deb=$(ls "$out"/flickwright_"$version"_*.deb 2>/dev/null)
[ -f "$deb" ] || { fail "no flickwright_${version}_*.deb in $out"; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libavcodec libavformat libavutil libswscale libstdc++6; do
    grep -q "$lib" <<<"$depends" || fail "the dependencies lack $lib"
done
for p in $(tr ',' '\n' <<<"$depends" | sed -E 's/\(.*\)//; s/\|/ /g'); do
    case $p in
    *-dev | cmake | ninja-build | g++* | gcc-* | clang* | pkg-config | googletest | scdoc | librsvg2-bin | dpkg-dev)
        fail "the build-only package $p is a dependency" ;;
    esac
done
[ "$(dpkg-deb -f "$deb" Package)" = flickwright ] || fail "the package is not named flickwright"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/flickwright ./usr/bin/flickwright-build \
    ./usr/share/applications/io.github.flickwright.Flickwright.desktop \
    ./usr/share/metainfo/io.github.flickwright.Flickwright.metainfo.xml \
    ./usr/share/man/man1/flickwright-build.1; do
    grep -qx -- "$f" <<<"$contents" || fail "the package lacks $f"
done
[ "$failures" -eq 0 ] && echo "$deb is sound."
exit $((failures > 0))
