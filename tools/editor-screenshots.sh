#!/usr/bin/env bash
# Pictures of the editor as a person sees it, on an X server of its own: the
# start, the song list, a song read from a device (a devicegen folder), a song
# pattern, a song kit and a write chooser. Usage: tools/editor-screenshots.sh [OUTPUT_FOLDER] [--manual]
# With --manual it takes the manual's pictures instead, once in English and once in
# Japanese (assets/manual/images holds the ones the manual shows).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZTE_SCREENSHOT_BUILD:-build/release}
out=$(realpath -m "${1:-$build/screenshots}")
mode=${2:-}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZTE_TESTS=OFF > /dev/null
cmake --build "$build" -j 3 --target zte-editor-tour zte-devicegen zte_script zte_resources zte_wave_data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/devicegen/zte-devicegen" "$work/ZT315" "$build/app/Script/ZTE/zt315wavE.dat"
mkdir -p "$out" "$work/run"
chmod 700 "$work/run"
# An empty home: built-in defaults only, the device given by its folder.
tour() {
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    ZTE_DEVICE_FOLDER="$work/ZT315" QT_QPA_PLATFORM=xcb "$@"
}
if [ "$mode" = "--manual" ]; then
  for locale in C.UTF-8 ja_JP.UTF-8; do
    rm -rf "$work/home"
    LC_ALL=$locale tour xvfb-run -a -s "-screen 0 1280x800x24" "$build/app/zte-editor-tour" "$out" --manual
  done
else
  tour xvfb-run -a -s "-screen 0 1280x800x24" "$build/app/zte-editor-tour" "$out"
fi
ls "$out"
