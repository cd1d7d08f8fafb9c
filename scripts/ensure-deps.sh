#!/usr/bin/env bash
# Checks the Debian packages the build (and, with "test", the tests) need.
# Missing ones are installed when running as root; otherwise the exact
# install line is printed and the script exits 1.
#   usage: bash scripts/ensure-deps.sh [build|test]
set -euo pipefail

mode=${1:-test}
# libegl-dev and libegl-mesa0: the GL unit tests draw in a surfaceless EGL
# context, with no window system.
build_packages=(
  cmake make g++
  freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri
  libegl-dev libegl-mesa0
  libgtest-dev libbenchmark-dev
  libpng-dev
  # GDAL reads elevation data (GeoTIFF, SRTM, ASCII grids, ...); the tests write their
  # fixtures with its C API, so its tools (gdal-bin) are not needed.
  libgdal-dev
)
# The end-to-end tests: a private X server (Xorg on the dummy driver for the
# full-screen modes, Xvfb as the fallback), xdotool for input, xwd and
# xdpyinfo/xwininfo for read-back, ImageMagick's identify as an outside reader.
test_packages=(
  python3
  xvfb xserver-xorg-core xserver-xorg-video-dummy
  xdotool x11-apps x11-utils imagemagick
  # The install and package tests: desktop-file-validate, dpkg-deb and dpkg-shlibdeps, lintian, man and groff, file.
  desktop-file-utils dpkg-dev lintian man-db groff-base file
)
case "$mode" in
  build) wanted=("${build_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [build|test]" >&2; exit 2 ;;
esac

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for package in "${wanted[@]}"; do
  installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Missing packages: ${missing[*]}" >&2
if [ "$(id -u)" -ne 0 ]; then
  echo "Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
for package in "${missing[@]}"; do
  if ! installed "$package"; then
    echo "Package $package is still not installed" >&2
    exit 1
  fi
done
