#!/usr/bin/env bash
# Installs the Debian 12 packages that velmora needs to build, run and test.
# Runs apt-get only when something is missing; uses sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev lld
  freeglut3-dev libx11-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri
  libgtk-3-dev libfftw3-dev libpng-dev python3-numpy zlib1g-dev gemmi-dev tao-pegtl-dev gemmi
  libgtest-dev libgmock-dev libbenchmark-dev time
  xvfb xauth xdotool x11-utils imagemagick
  feff85exafs libceres-dev
  munge slurmctld slurmd slurm-client
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
