#!/usr/bin/env bash
# Makes sure the Debian packages a build needs are there. As root it installs
# the missing ones; otherwise it prints the exact apt-get line and fails.
#   scripts/deps.sh game   what the game needs to build and run (./play)
#   scripts/deps.sh test   that and the test and benchmark libraries (./check)
#   scripts/deps.sh arm    the aarch64 cross compiler and qemu (./check --arm)
#   scripts/deps.sh web    emscripten, node and headless chromium (./check --web)
set -euo pipefail
# The window: SDL2, OpenGL ES 3.0 through EGL (Mesa's llvmpipe draws it without a
# GPU and, through SDL's offscreen driver, without a display), libpng for
# screenshots, stb_truetype (header only) and the DejaVu fonts the labels are set in.
game=(cmake g++ make pkg-config libsndfile1-dev
      libsdl2-dev libstb-dev libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libpng-dev fonts-dejavu-core)
test=(libgtest-dev libgmock-dev libbenchmark-dev)
# The aarch64 build: the cross compiler with its C and C++ runtimes, and qemu to
# run what it makes. The other arm64 libraries are unpacked, not installed
# (scripts/arm-sysroot.sh).
arm=(g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user-static)
# The web build: Debian's emscripten, with node and the acorn parser its optimiser
# loads; the page's glyphs (stb_truetype, DejaVu packed into its data); Python
# for its icons and its server; the page's tests drive Debian's chromium over its
# DevTools websocket from Python.
web=(cmake make emscripten node-acorn nodejs libstb-dev fonts-dejavu-core python3 chromium python3-websocket)
case "${1:-test}" in
    game) packages=("${game[@]}") ;;
    test) packages=("${game[@]}" "${test[@]}") ;;
    arm) packages=("${arm[@]}") ;;
    web) packages=("${web[@]}") ;;
    *)
        echo "usage: scripts/deps.sh game|test|arm|web" >&2
        exit 2
        ;;
esac
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "missing packages; run:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
