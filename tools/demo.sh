#!/usr/bin/env bash
# The main job on a built-in default: clones a generated source image with an
# unreadable sector onto a second image and shows what arrived.
set -eu
cd "$(dirname "$0")/.."
bash tools/deps.sh native
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" --target kestovar-demo
exec build/native/tools/kestovar-demo "${@}"
