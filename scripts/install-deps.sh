#!/usr/bin/env bash
# Installs the Debian packages Flickwright needs to build, test (the second readers of movies:
# Chromium, Pillow, GStreamer and mpv among them), package, benchmark and fuzz,
# when missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev libgl-dev qt6-multimedia-dev
    libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libavfilter-dev libswresample-dev libwebp-dev zlib1g-dev libheif-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    clang clang-format-14 libclang-rt-14-dev
    xvfb xauth
    nlohmann-json3-dev
    scdoc librsvg2-bin dpkg-dev
    desktop-file-utils appstream shared-mime-info man-db
    chromium python3 python3-pil
    gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-base-apps gstreamer1.0-plugins-good gstreamer1.0-libav mpv
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
