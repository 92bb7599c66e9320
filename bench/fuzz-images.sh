#!/usr/bin/env bash
# Fuzzes the image-header reader (PNG, JPEG, WebP) with clang's libFuzzer, AddressSanitizer and UBSan.
#   bench/fuzz-images.sh [seconds] [extra libFuzzer options...]     (default: 600 seconds)
# Builds into build/fuzz/images/. Findings are written to build/fuzz/images/findings/, the growing
# corpus is kept in build/fuzz/images/corpus/. A single allocation over 256 MB is a finding: the
# target decodes only images whose header declares at most a million pixels.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true

source bench/fuzz/common.sh
out=build/fuzz/images
fuzz_archive "$out" Sources/Platform/System/*.cpp
fuzz_link "$out" bench/fuzz/ImageHeaderFuzz.cpp images-fuzz

export ASAN_OPTIONS=detect_leaks=1
"$out/images-fuzz" "$out/corpus" bench/fuzz/image-seeds -dict=bench/fuzz/images.dict \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 \
    -print_final_stats=1 -artifact_prefix="$out/findings/" "$@"
