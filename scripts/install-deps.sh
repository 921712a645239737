#!/usr/bin/env bash
# Installs every Debian package the project builds, tests or benchmarks with.
# Idempotent: silent and quick when everything is already present.
set -euo pipefail

packages=(
  # tool chain, tests, benchmarks
  cmake ninja-build g++ pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
  # fuzzing and sanitizer runtimes
  clang libclang-rt-14-dev
  # libraries
  qt6-base-dev libsqlite3-dev libssl-dev libgmime-3.0-dev nlohmann-json3-dev
  # independent peers and cross-checks
  ytnef-tools tnef dovecot-imapd isync python3 openssl
  # the GUI test on a real X server (xcb platform) and its xvfb-run helper
  xvfb xauth
  # test-only: reading the corpora manifests
  nlohmann-json3-dev
)

missing=()
for pkg in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
