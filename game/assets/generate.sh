#!/usr/bin/env bash
# Remakes every picture and recording in game/assets/out (and the glow masks and contact sheet) from src/.
set -euo pipefail
cd "$(dirname "$0")"

# the tools, from Debian, when missing
need=()
command -v node >/dev/null || need+=(nodejs)
command -v sox >/dev/null || need+=(sox)
command -v lame >/dev/null || need+=(lame)
command -v espeak-ng >/dev/null || need+=(espeak-ng)
command -v cjpeg >/dev/null || need+=(libjpeg-turbo-progs)
if ((${#need[@]})); then
  apt-get -o DPkg::Lock::Timeout=600 install -y "${need[@]}"
fi

# the folder holds exactly what is made here: start it afresh
rm -rf out
mkdir -p out
node src/pictures.mjs
node src/sounds.mjs
du -cb out/* | tail -1 | awk '{ printf "game/assets/out: %d bytes\n", $1 }'
