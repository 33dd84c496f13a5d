#!/usr/bin/env bash
# Builds the Debian package scorch-box_<version>_<arch>.deb:
#
#   bash tools/package/build-deb.sh [OUTPUT_DIR]
#
# Configures and builds Release in build-deb/ (tests and benchmarks off; set
# SCORCHBOX_DEB_BUILD_DIR for another folder; extra CMake options in
# SCORCHBOX_DEB_CMAKE_ARGS), stages the files below build-deb/deb-root, finds
# the runtime dependencies with dpkg-shlibdeps and writes the package with
# dpkg-deb into OUTPUT_DIR (default: the repository root). Then runs lintian
# when it is installed and fails on any lintian error; warnings are printed.
#
# Contents:
#   /usr/lib/vst3/Scorch Box.vst3            the VST3 plug-in
#   /usr/lib/lv2/Scorch Box.lv2              the LV2 plug-in
#   /usr/lib/lv2/Scorch Box Presets.lv2      the factory presets as LV2 presets
#   /usr/bin/scorch-box, scorchbox-render    standalone app and offline renderer
#   /usr/share/applications, icons/hicolor   menu entry and icon of the app
#   /usr/share/man/man1                      man pages of both commands
#   /usr/share/scorch-box/presets            the factory .kvp library
#   /usr/share/vst3/presets/Korvinate/Scorch Box   the factory .vstpreset files
#   /usr/share/doc/scorch-box                copyright and changelog
# Needs: the build packages (tools/apt-packages-build.txt) and dpkg-dev.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$root/tools/package"
build="${SCORCHBOX_DEB_BUILD_DIR:-$root/build-deb}"
out="$(realpath -m -- "${1:-$root}")"
export CCACHE_BASEDIR="$root"
# Building the LV2 runs the plug-in once: keep its settings away from the real documents folder.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export SCORCHBOX_DOCUMENTS_DIR="$scratch/documents"

version="$(sed -n 's/^project(ScorchBox VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
arch="$(dpkg --print-architecture)"
package="scorch-box"
deb="$out/${package}_${version}_${arch}.deb"

# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCORCHBOX_TESTS=OFF -DSCORCHBOX_BENCHMARKS=OFF \
    ${SCORCHBOX_DEB_CMAKE_ARGS:-}
cmake --build "$build" --target ScorchBox_VST3 ScorchBox_LV2 ScorchBox_Standalone scorchbox-render ScorchBox_HostPresets

artefacts="$build/Source/ScorchBox_artefacts/Release"
stage="$build/deb-root"
rm -rf "$stage"
mkdir -p "$stage/DEBIAN"
dir () { install -d -m 755 "$stage/$1"; }

dir usr/lib/vst3
dir usr/lib/lv2
cp -R "$artefacts/VST3/Scorch Box.vst3" "$stage/usr/lib/vst3/"
cp -R "$artefacts/LV2/Scorch Box.lv2" "$stage/usr/lib/lv2/"
cp -R "$build/host-presets/lv2/Scorch Box Presets.lv2" "$stage/usr/lib/lv2/"

dir usr/bin
install -m 755 "$artefacts/Standalone/Scorch Box" "$stage/usr/bin/scorch-box"
install -m 755 "$build/tools/render/scorchbox-render" "$stage/usr/bin/scorchbox-render"

dir usr/share/scorch-box/presets
while IFS= read -r -d '' preset; do
    install -D -m 644 "$root/Resources/Presets/$preset" "$stage/usr/share/scorch-box/presets/$preset"
done < <(cd "$root/Resources/Presets" && find . -name '*.kvp' -printf '%P\0')
dir usr/share/vst3/presets
cp -R "$build/host-presets/vst3/Korvinate" "$stage/usr/share/vst3/presets/"

dir usr/share/applications
install -m 644 "$here/scorch-box.desktop" "$stage/usr/share/applications/"
for icon in "$root"/Resources/icons/scorch-box-*.png; do
    size="${icon##*-}"
    size="${size%.png}"
    dir "usr/share/icons/hicolor/${size}x${size}/apps"
    install -m 644 "$icon" "$stage/usr/share/icons/hicolor/${size}x${size}/apps/scorch-box.png"
done

dir usr/share/man/man1
for page in scorch-box scorchbox-render; do
    gzip -9n < "$here/man/$page.1" > "$stage/usr/share/man/man1/$page.1.gz"
done

doc="usr/share/doc/$package"
dir "$doc"
gzip -9n < "$here/changelog" > "$stage/$doc/changelog.gz"
{
    cat "$here/copyright.in"
    # The licence texts that Debian's common-licenses folder does not hold, as
    # Debian's JUCE package and our font folder carry them.
    for licence in ISC BSD-3-clause; do
        echo
        awk -v want="License: $licence" '
            $0 == want && !done { printing = 1 }
            printing && /^$/ { printing = 0; done = 1 }
            printing { print }' /usr/share/doc/juce-modules-source/copyright
    done
    echo
    echo "License: OFL-1.1"
    sed -n '/^SIL OPEN FONT LICENSE/,$p' "$root/Resources/fonts/FontAwesome-LICENSE.txt" \
        | sed -e 's/[[:space:]]*$//' -e 's/^$/./' -e 's/^/ /'
} > "$stage/$doc/copyright"

# Plain permissions, debugging symbols and notes stripped as Debian packages
# ship them; the plug-in modules are shared objects and not executable.
find "$stage" -type d -exec chmod 755 {} +
find "$stage/usr/share" "$stage/usr/lib" -type f -exec chmod 644 {} +
binaries=("$stage/usr/bin/scorch-box" "$stage/usr/bin/scorchbox-render"
    "$stage/usr/lib/vst3/Scorch Box.vst3/Contents/"*/"Scorch Box.so"
    "$stage/usr/lib/lv2/Scorch Box.lv2/"*.so)
strip --strip-unneeded --remove-section=.comment --remove-section=.note "${binaries[@]}"

# dpkg-shlibdeps reads the package name from a debian/control of its own.
shlibs="$build/deb-shlibs"
rm -rf "$shlibs"
mkdir -p "$shlibs/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" > "$shlibs/debian/control"
shlib_args=()
for binary in "${binaries[@]}"; do shlib_args+=("-e$binary"); done
# JUCE opens the X11 libraries at run time (dlopen), so they are no link
# dependencies. Every library a binary names that way and that this system
# has is linked into a stub, and dpkg-shlibdeps finds their packages from it.
needed="$(for binary in "${binaries[@]}"; do readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; done | sort -u)"
opened=()
while IFS= read -r soname; do
    grep -qxF "$soname" <<< "$needed" && continue
    # (awk reads to the end: an early exit would break the pipe under pipefail.)
    path="$(ldconfig -p | awk -v want="$soname" '$1 == want && /x86-64/ && !found { found = $NF } END { print found }')"
    [ -n "$path" ] && opened+=("$path")
done < <(strings -a "${binaries[@]}" | grep -E '^lib[A-Za-z0-9_+-]+\.so\.[0-9]+$' | sort -u)
if [ "${#opened[@]}" -gt 0 ]; then
    echo "Opened at run time: ${opened[*]}"
    cc -shared -o "$shlibs/run-time-libraries.so" -Wl,--no-as-needed "${opened[@]}"
    shlib_args+=("-e$shlibs/run-time-libraries.so")
fi
depends="$(cd "$shlibs" && dpkg-shlibdeps -O "${shlib_args[@]}" 2> "$shlibs/warnings.txt" | sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || { cat "$shlibs/warnings.txt" >&2; echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }

size="$(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
    "$here/control.in" > "$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

mkdir -p "$out"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb"
echo "Built $deb ($(du -k "$deb" | cut -f1) KiB, installed size $size KiB)"
echo "Depends: $depends"

if command -v lintian > /dev/null; then
    # Errors fail the build; warnings and notes are listed.
    lintian --no-tag-display-limit "$deb" | tee "$build/lintian.txt"
    if grep -q '^E:' "$build/lintian.txt"; then
        echo "lintian reported errors" >&2
        exit 1
    fi
fi
