#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins
  libgtest-dev libgmock-dev
  zlib1g-dev libjpeg-dev libpng-dev libexpat1-dev libssl-dev libfreetype-dev libfontconfig-dev
  fonts-crosextra-carlito fonts-liberation2 fonts-dejavu-core
  python3-openpyxl python3-olefile python3-msoffcrypto-tool python3-xlrd python3-xlwt
  qpdf poppler-utils openssl python3-fonttools
  libxml2-utils xsltproc
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
