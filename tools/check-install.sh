#!/usr/bin/env bash
# bash tools/check-install.sh BUILD_FOLDER
# Installs a built tree into a DESTDIR, moves the build folder out of the way, and checks
# the installed tree as a user and a packager would meet it: zte-export's help, version and
# exports (equal to the build folder's), the editor's start with a device, the desktop entry,
# the AppStream metadata, the manual pages and the shell completion. The build folder comes
# back however the check ends. CI runs it on the sanitizer build after the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 1 ] || { echo "usage: $0 BUILD_FOLDER" >&2; exit 2; }
build=$(realpath "$1")
app_id=$(sed -n 's/^set(ZTE_APP_ID "\(.*\)")$/\1/p' CMakeLists.txt)
data_name=$(sed -n 's/^set(ZTE_DATA_NAME "\(.*\)")$/\1/p' CMakeLists.txt)

work=$(mktemp -d "${TMPDIR:-/tmp}/zte-install-XXXXXX")
away="$build.moved-away"
restore() {
  if [ -d "$away" ] && [ ! -e "$build" ]; then mv "$away" "$build"; fi
  rm -rf "$work"
}
trap restore EXIT

fail() { echo "check-install: $*" >&2; exit 1; }
step() { echo "check-install: $*"; }

root="$work/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr > "$work/install.log"
usr="$root/usr"
for path in bin/zte-editor bin/zte-export "share/$data_name/Script/ZTE/Script.xml" \
            "share/$data_name/Script/ZTE/zt315wavE.dat" "share/$data_name/Resources/resources.txt" \
            "share/$data_name/Manual/ZT-315MXRhythmEditorManualE.pdf" \
            "share/$data_name/Manual/ZT-315MXRhythmEditorManualJ.pdf" \
            "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
            "share/icons/hicolor/scalable/apps/$app_id.svg" "share/icons/hicolor/48x48/apps/$app_id.png" \
            share/man/man1/zte-editor.1.gz share/man/man1/zte-export.1.gz \
            share/bash-completion/completions/zte-export; do
  [ -f "$usr/$path" ] || fail "not installed: $path"
done
# No path of the build machine in the installed data (the programs' own lookups are checked
# below by running them with the build folder away; a sanitizer build's debugging
# information names its sources).
if grep -rlF -e "$build" -e "$PWD" "$usr/share"; then fail "the files above name the build machine's folders"; fi

# A device, and what the build folder's programs export from it.
"$build/tools/devicegen/zte-devicegen" "$work/device" "$build/app/Script/ZTE/zt315wavE.dat"
mkdir "$work/from-build" "$work/installed"
"$build/app/zte-export" midi pattern 1 "$work/from-build/1.mid" --device "$work/device" > /dev/null
"$build/app/zte-export" wav pattern 1 "$work/from-build/1.wav" --device "$work/device" > /dev/null

mv "$build" "$away"
step "the build folder is away; checking the tree installed in $root"

step "zte-export --help, --version and exports"
"$usr/bin/zte-export" --help > "$work/help.txt" || fail "zte-export --help failed"
grep -q '^Usage: zte-export ' "$work/help.txt" || fail "zte-export --help prints no usage"
version=$(sed -n 's/^project(ZTE VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
"$usr/bin/zte-export" --version | head -1 | grep -qE " $version\$" || fail "zte-export --version is not $version"
"$usr/bin/zte-export" midi pattern 1 "$work/installed/1.mid" --device "$work/device" > /dev/null
"$usr/bin/zte-export" wav pattern 1 "$work/installed/1.wav" --device "$work/device" > /dev/null
cmp "$work/from-build/1.mid" "$work/installed/1.mid" || fail "the installed MIDI export differs"
cmp "$work/from-build/1.wav" "$work/installed/1.wav" || fail "the installed WAV export differs"

step "zte-editor --help, --version and a start with the device"
"$usr/bin/zte-editor" --version | head -1 | grep -qE "^zte-editor .* $version\$" || fail "zte-editor --version"
"$usr/bin/zte-editor" --help > "$work/editor-help.txt" || fail "zte-editor --help failed"
grep -q '^Usage: zte-editor' "$work/editor-help.txt" || fail "zte-editor --help prints no usage"
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
# start_editor TREE: the editor of an installed tree starts with the device, paints its window
# and quits, having found its data and the device.
start_editor() {
  # The X and font libraries keep allocations to the end of the process: theirs (as in the
  # editor's process test).
  if ! env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
       XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
       ZTE_DEVICE_FOLDER="$work/device" QT_QPA_PLATFORM=offscreen \
       ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
       timeout 300 "$1/bin/zte-editor" --quit-after-start > "$work/editor.out" 2> "$work/editor.err"; then
    cat "$work/editor.err" >&2
    fail "zte-editor --quit-after-start failed ($1)"
  fi
  grep -qx painted "$work/editor.out" || fail "the installed editor painted no window ($1)"
  # A start that unattended finds something wrong says so on standard error: the wave data not
  # loaded (a start without preset sounds, still status 0), the device not found.
  if grep -e "zt315wavE.dat" -e "Unable to" -e "Could not connect" "$work/editor.err"; then
    fail "the installed editor did not find its wave data or the device ($1)"
  fi
}
start_editor "$usr"

step "desktop entry, AppStream metadata, manual pages"
desktop-file-validate "$usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml" > "$work/appstream.txt" ||
  { cat "$work/appstream.txt" >&2; fail "appstreamcli validate"; }
exec_line=$(sed -n 's/^Exec=//p' "$usr/share/applications/$app_id.desktop")
[ -x "$usr/bin/${exec_line%% *}" ] || fail "the menu entry starts $exec_line, which is not installed"
grep -qx "Icon=$app_id" "$usr/share/applications/$app_id.desktop" || fail "the menu entry names another icon"
for page in zte-editor zte-export; do
  warnings=$(zcat "$usr/share/man/man1/$page.1.gz" | LC_ALL=C.UTF-8 groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "man $page: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$usr/share/man/man1/$page.1.gz" > "$work/man.out" 2> "$work/man.err" ||
    fail "man -l $page failed"
  grep -q "^NAME" "$work/man.out" || fail "man -l $page shows no page"
  [ ! -s "$work/man.err" ] || fail "man -l $page: $(cat "$work/man.err")"
done

step "bash completion of zte-export"
PATH="$usr/bin:$PATH" ZTE_COMPLETION="$usr/share/bash-completion/completions/zte-export" \
  bash --norc --noprofile -i packaging/tests/completion-test.sh "$work/device" 2>"$work/bash.err" ||
  { cat "$work/bash.err" >&2; fail "the completion of zte-export"; }
# The tree moved elsewhere, under a name with spaces, works as it did: the programs find their
# data relative to themselves.
moved="$work/moved tree/opt/zte editor"
mkdir -p "$(dirname "$moved")"
mv "$usr" "$moved"
step "the installed tree moved to $moved"
mkdir "$work/moved"
"$moved/bin/zte-export" wav pattern 1 "$work/moved/1.wav" --device "$work/device" > /dev/null ||
  fail "the moved zte-export failed"
cmp "$work/from-build/1.wav" "$work/moved/1.wav" || fail "the moved tree's WAV export differs"
start_editor "$moved"
mv "$moved" "$usr"
step "all well"
