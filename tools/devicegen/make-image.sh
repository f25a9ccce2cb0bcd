#!/usr/bin/env bash
# Writes a FAT image that holds a generated device folder, as the device's medium would.
# usage: make-image.sh <zte-devicegen> <image file> [zt315wavE.dat]
# mkfs.fat and mcopy work on the image file: no root and no mount needed.
set -euo pipefail
generator=$1
image=$2
wave=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$generator" "$work" ${wave:+"$wave"}
rm -f "$image"
mkfs.fat -C -n ZT315 "$image" 16384 >/dev/null
MTOOLS_SKIP_CHECK=1 mcopy -s -i "$image" "$work/QUORIX" ::/
