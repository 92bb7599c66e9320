#!/usr/bin/env bash
# Fuzzes the routes-file reader with clang's libFuzzer, AddressSanitizer and UBSan.
#   bench/fuzz-routes.sh [seconds] [extra libFuzzer options...]     (default: 600 seconds)
# Builds into build/fuzz/ with clang, apart from the CMake trees; CI never runs it. Findings are
# written to build/fuzz/findings/, the growing corpus is kept in build/fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true

out=build/fuzz
rm -rf "$out/obj"
mkdir -p "$out/obj" "$out/corpus" "$out/findings" "$out/home"
read -r -a packages <<<"icu-uc icu-i18n libplist-2.0 tesseract lept"
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined
       -ISources $(pkg-config --cflags "${packages[@]}"))

# Every core and system source goes into one archive; the linker takes only what the reader needs.
for src in Sources/LumaroCore/*.cpp Sources/Platform/System/*.cpp; do
    obj="$out/obj/$(basename "$(dirname "$src")")-$(basename "$src" .cpp).o"
    clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj" &
    while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n; done
done
while (($(jobs -rp | wc -l) > 0)); do wait -n; done
rm -f "$out/libcore.a"
ar rcs "$out/libcore.a" "$out"/obj/*.o
clang++ "${flags[@]}" -fsanitize=fuzzer bench/fuzz/RoutesFileFuzz.cpp "$out/libcore.a" \
    $(pkg-config --libs "${packages[@]}") -lpthread -o "$out/routes-fuzz"

export LUMARO_HOME="$PWD/$out/home"
export ASAN_OPTIONS=detect_leaks=1
"$out/routes-fuzz" "$out/corpus" bench/fuzz/routes-seeds -dict=bench/fuzz/routes.dict \
    -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/findings/" "$@"
