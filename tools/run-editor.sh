#!/usr/bin/env bash
# Set-up, the optimised build, then start the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZTE_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

editor="$build/app/zte-editor"
# Saved window positions only take effect on X11; prefer XWayland under Wayland.
if [ -n "${WAYLAND_DISPLAY:-}" ] && [ -n "${DISPLAY:-}" ]; then export QT_QPA_PLATFORM=xcb; fi
exec "$editor" "$@"
