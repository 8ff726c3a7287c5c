#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with.
# Idempotent and non-interactive; needs root (or sudo) only when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev zlib1g-dev
  python3
  rime-data-pinyin-simp sunpinyin-data sunpinyin-utils opencc unicode-data
  libcairo2-dev libpango1.0-dev fonts-wqy-microhei libtiff-dev
  libgtk-3-dev libibus-1.0-dev ibus ibus-gtk3 libx11-dev xvfb xdotool xclip dbus
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
