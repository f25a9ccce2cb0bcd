#!/usr/bin/env bash
# Installs every Debian package the build and the tests need, skipping what is
# already present so that a second run is quick. Run as root, or with sudo.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev libboost-dev libboost-filesystem-dev portaudio19-dev libasound2-dev
  # sound files of every common type in and out, and sample-rate conversion
  libsndfile1-dev libsoxr-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # the build draws the script's bitmaps and the resources with Python
  python3
  # the fonts the script's text writers name (the program ships none)
  fonts-dejavu-core fonts-ipafont-gothic
  # Qt's own texts (standard buttons, file dialog) in the user's language
  qt6-translations-l10n
  # tests: outside judges of our files, locales, FAT images
  sox sndfile-programs python3-mido midicsv xvfb xauth
  # tests: a window manager, real X input and what the X server reports
  openbox xdotool x11-utils
  # tests: a JACK server (its dummy driver) that a test stops under the running editor
  jackd2
  # MIDI input from a controller: RtMidi (loaded at run time; its header for the build);
  # the tests' own JACK client plays into the program's port and records its output
  librtmidi-dev libjack-jackd2-dev
  locales dosfstools mtools
  # tests: a FAT file system in user space, which makes no unnamed temporary files
  fusefat
  # the manual's bookmarks and contents links are added with qpdf's library
  libqpdf-dev
  # tests: the manual's PDFs are judged by poppler's pdfinfo, pdftotext and pdftohtml, and qpdf --check
  poppler-utils qpdf
  # the installed tree's checks: the desktop entry, the AppStream metadata, the manual pages,
  # the shell completion; the Debian package's build and check (tools/make-deb.sh)
  desktop-file-utils appstream groff-base man-db bash-completion dpkg-dev lintian
  # synthesizer benchmark baselines: the library driven in process, and its program rendering a MIDI file
  libfluidsynth-dev fluidsynth timgm6mb-soundfont
)
if [ "${ZTE_FUZZ:-OFF}" = "ON" ]; then
  # libFuzzer; lame writes the MP3 seeds (fuzz/make-seeds.py)
  packages+=(clang libclang-rt-14-dev lame)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # jackd2 asks whether to give the audio group realtime priority: no, without asking.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, so tests can prove number text ignores the process locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "setup: localedef de_DE.UTF-8 failed"
fi
