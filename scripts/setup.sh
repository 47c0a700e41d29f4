#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that the build and the tests
# need, and only those that are missing. Run as root on Debian 12.
set -euo pipefail

packages=(
  build-essential cmake ninja-build g++ clang lld libclang-rt-14-dev python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  librtmidi-dev libasound2-dev libjack-jackd2-dev jackd2 pkg-config
  portaudio19-dev libudev-dev
  libcairo2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core libjpeg62-turbo-dev
  libsdl2-dev xvfb xauth
  sox ffmpeg
  libmpg123-dev libflac++-dev libvorbis-dev libmp3lame-dev libavformat-dev libavcodec-dev libswresample-dev
  flac vorbis-tools mpg123 lame libid3-3.8.3-dev
  zam-plugins dpf-plugins-vst dragonfly-reverb-vst lsp-plugins-vst zynaddsubfx-vst
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
