#!/usr/bin/env bash
# bash tools/make-deb.sh OUTPUT_FOLDER
# Configures and builds the programs optimised (build/deb), installs them into a staging
# tree and packs it as OUTPUT_FOLDER/<package>_<version>_<architecture>.deb: its
# dependencies from the shared libraries the programs link (dpkg-shlibdeps), the copyright
# file and the changelog where Debian keeps them. Built twice from one commit, the packages
# are the same byte for byte: every date in them is SOURCE_DATE_EPOCH (by default the time
# of the last commit), and nothing in them names the folders of the build. Checks the
# package with lintian (errors fail) unless ZTE_LINTIAN=OFF.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 1 ] || { echo "usage: $0 OUTPUT_FOLDER" >&2; exit 2; }
mkdir -p "$1"
output=$(realpath "$1")
source_dir=$PWD
umask 022
bash tools/setup.sh

package=$(sed -n 's/^set(ZTE_DATA_NAME "\(.*\)")$/\1/p' CMakeLists.txt)
version=$(sed -n 's/^project(ZTE VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
architecture=$(dpkg --print-architecture)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 0)
fi
export SOURCE_DATE_EPOCH
jobs=${ZTE_JOBS:-$(nproc)}

# Debian's flags for packages (hardening, the source folder mapped to "."), without the
# debugging information nobody ships here.
flags() { dpkg-buildflags --get "$1" | sed 's/\(^\| \)-g\( \|$\)/\1/'; }
build=build/deb
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZTE_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" > /dev/null
# What the package holds, and nothing else (no developer tools).
cmake --build "$build" -j "$jobs" --target zte-editor zte-export zte_wave_data zte_script zte_resources zte_manual \
  zte_desktop_icons zte_manual_pages

work=$(mktemp -d "${TMPDIR:-/tmp}/zte-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
root="$work/root"
DESTDIR="$root" cmake --install "$build" --strip > /dev/null

doc="$root/usr/share/doc/$package"
mkdir -p "$doc" "$root/DEBIAN"
install -m 0644 tools/debian/copyright "$doc/copyright"
# The changelog's one entry is this version, dated at SOURCE_DATE_EPOCH.
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")/" \
  tools/debian/changelog.in | gzip -9 -n > "$doc/changelog.gz"
chmod 0644 "$doc/changelog.gz"

# The dependencies: the packages that hold the libraries the programs link.
mkdir -p "$work/shlibs/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" > "$work/shlibs/debian/control"
depends=$(cd "$work/shlibs" &&
  dpkg-shlibdeps -O -e"$root/usr/bin/zte-editor" -e"$root/usr/bin/zte-export" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "make-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

installed_size=$(du -sk --apparent-size --exclude=DEBIAN "$root" | cut -f1)
sed -e "s/@PACKAGE@/$package/" -e "s/@VERSION@/$version/" -e "s/@ARCHITECTURE@/$architecture/" \
    -e "s/@DEPENDS@/$depends/" -e "s/@INSTALLED_SIZE@/$installed_size/" \
    tools/debian/control.in > "$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

# Every file dated at SOURCE_DATE_EPOCH; dpkg-deb sorts the names, and dates the archive's
# members from the variable.
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
deb="$output/${package}_${version}_${architecture}.deb"
dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$root" "$deb" > /dev/null
echo "$deb"

if [ "${ZTE_LINTIAN:-ON}" != OFF ]; then
  # The warnings it shows are kept on purpose: docs/decisions.md names each with its reason.
  lintian --fail-on error "$deb" || {
    echo "make-deb: lintian reports an error" >&2
    exit 1
  }
fi
cd "$source_dir"
