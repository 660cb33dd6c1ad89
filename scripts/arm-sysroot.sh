#!/usr/bin/env bash
# Makes the folder of arm64 libraries that the aarch64 build links against and
# runs with under qemu: Debian's own arm64 packages, downloaded and unpacked
# with dpkg-deb -x, never installed. (Installing them as a foreign architecture
# would make apt keep the machine's own copies of the same libraries at the
# same version, and so upgrade them.) apt runs with a state and cache of its
# own under the folder, reading the machine's package sources, so the
# machine's package lists and its dpkg database stay as they were.
# The C and C++ runtimes come from the cross compiler's packages.
#   scripts/arm-sysroot.sh [DIR]    DIR: build/arm-sysroot by default
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-build/arm-sysroot}
arch=arm64
# The runner's libsndfile and what it loads, and GoogleTest.
packages=(libsndfile1 libsndfile1-dev libflac12 libvorbis0a libvorbisenc2 libogg0 libopus0 libmpg123-0 libmp3lame0
          libgtest-dev)
stamp=$root/.packages
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${packages[*]}" ]; then
    exit 0
fi
mkdir -p "$root"
root=$(cd "$root" && pwd)
apt_dir=$root/.apt
mkdir -p "$apt_dir"/lists/partial "$apt_dir"/archives/partial "$apt_dir"/debs
: >"$apt_dir"/status
apt_opts=(-o "APT::Architecture=$arch" -o "APT::Architectures=$arch" -o "Dir::State=$apt_dir"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::State::status=$apt_dir/status"
          -o "Dir::Cache=$apt_dir" -o "Dir::Cache::archives=$apt_dir/archives" -o "Debug::NoLocking=1"
          -qq)
# As root apt would hand the downloads to its own user, who cannot write here.
[ "$(id -u)" -eq 0 ] && apt_opts+=(-o "APT::Sandbox::User=root")
echo "arm64 sysroot: reading the package lists for $arch"
apt-get "${apt_opts[@]}" update
echo "arm64 sysroot: downloading ${packages[*]}"
(cd "$apt_dir/debs" && apt-get "${apt_opts[@]}" download "${packages[@]/%/:$arch}")
for deb in "$apt_dir"/debs/*.deb; do
    dpkg-deb -x "$deb" "$root"
done
# Links that point at absolute paths must point into the folder.
find "$root" -type l | while IFS= read -r link; do
    target=$(readlink "$link")
    case $target in
        /*) ln -sfn "$root$target" "$link" ;;
    esac
done
# The build links libsndfile's shared library, so what only a static link needs
# (and whose -dev packages are not here) comes out of its pkg-config file.
sed -i '/^Requires.private:/d' "$root/usr/lib/aarch64-linux-gnu/pkgconfig/sndfile.pc"
printf '%s' "${packages[*]}" >"$stamp"
echo "arm64 sysroot: $root"
