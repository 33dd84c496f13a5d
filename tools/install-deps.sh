#!/usr/bin/env bash
# Installs the Debian packages Scorch Box needs:
#
#   tools/install-deps.sh [build|test]
#
#   build   what building and installing the product needs
#           (tools/apt-packages-build.txt); the default
#   test    that and what the tests need (tools/apt-packages-test.txt)
#
# Runs apt-get (with sudo when not root) only when a package is missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
set_name="${1:-build}"
case "$set_name" in
    build) lists=("$here/apt-packages-build.txt") ;;
    test) lists=("$here/apt-packages-build.txt" "$here/apt-packages-test.txt") ;;
    *) echo "install-deps.sh: unknown set '$set_name' (build or test)" >&2; exit 2 ;;
esac
mapfile -t packages < <(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$')

missing=()
for package in "${packages[@]}"; do
    status="$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)"
    [ "$status" = installed ] || missing+=("$package")
done
if [ "${#missing[@]}" -eq 0 ]; then
    echo "install-deps.sh: the $set_name packages are installed"
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
