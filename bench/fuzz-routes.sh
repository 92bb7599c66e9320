#!/usr/bin/env bash
# Fuzzes the routes-file reader with clang's libFuzzer, AddressSanitizer and UBSan.
#   bench/fuzz-routes.sh [seconds] [extra libFuzzer options...]     (default: 600 seconds)
# Builds into build/fuzz/routes/. Findings are written to build/fuzz/routes/findings/, the growing
# corpus is kept in build/fuzz/routes/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true

source bench/fuzz/common.sh
out=build/fuzz/routes
fuzz_archive "$out" Sources/LumaroCore/*/*.cpp Sources/Platform/System/*.cpp
fuzz_link "$out" bench/fuzz/RoutesFileFuzz.cpp routes-fuzz
mkdir -p "$out/home"

export LUMARO_HOME="$PWD/$out/home"
export ASAN_OPTIONS=detect_leaks=1
"$out/routes-fuzz" "$out/corpus" bench/fuzz/routes-seeds -dict=bench/fuzz/routes.dict \
    -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/findings/" "$@"
