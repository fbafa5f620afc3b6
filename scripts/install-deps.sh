#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; packages already
# present are skipped, so a second run costs nothing.
set -euo pipefail
# fontconfig and FreeType for screen fonts (with one Latin and one Japanese
# font family to measure);
# LibreOffice (without its desktop parts) and its Python bridge check edits
# and formulas against an independent spreadsheet; pdfinfo reads the page
# sizes of what it prints. libcups reaches printers; the printer tests start
# a private CUPS daemon of their own. nettle for the ciphers of encrypted
# books; msoffcrypto-tool decrypts them independently in the tests.
# Doxygen builds the API documentation (the docs target).
# CLI11, nlohmann-json and libcsv for the qorvex command-line program.
# pybind11, setuptools, wheel, venv and pytest build, install and test the
# Python module.
packages=(g++ cmake make pkg-config libgtest-dev python3 python3-olefile python3-xlrd
          pybind11-dev python3-pybind11 python3-dev python3-setuptools python3-wheel
          python3-venv python3-pytest
          libfontconfig-dev libfreetype-dev fonts-dejavu-core fonts-ipafont
          libreoffice-calc-nogui python3-uno poppler-utils
          libcups2-dev cups-daemon cups-client
          nettle-dev python3-msoffcrypto-tool
          doxygen libcli11-dev nlohmann-json3-dev libcsv-dev "$@")
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
sudo=""
if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq || true
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
