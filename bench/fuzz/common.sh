# Shared by the fuzzing scripts: sourced, not run. Builds with clang, AddressSanitizer and UBSan into
# build/fuzz/<name>/, apart from the CMake trees; CI never runs these.
packages=(icu-uc icu-i18n libplist-2.0 tesseract lept)
# The recognition libraries are loaded at run time by their names, as the CMake build defines them.
runtime_library() { # PREFIX PACKAGE LIBRARY
    local link so
    link=$(pkg-config --variable=libdir "$2")/lib$3.so
    so=$(objdump -p "$(readlink -f "$link")" | awk '$1 == "SONAME" { print $2 }')
    echo "-DLUMARO_$1_LIBRARY=\"${so:-lib$3.so}\" -DLUMARO_$1_LINK=\"lib$3.so\""
}
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined
       -ISources $(pkg-config --cflags "${packages[@]}") $(runtime_library LEPT lept lept)
       $(runtime_library TESSERACT tesseract tesseract))

# fuzz_archive OUT SOURCES...: compiles the sources into OUT/libcore.a; the linker takes only what a
# target needs.
fuzz_archive() {
    local out=$1 src obj
    shift
    rm -rf "$out/obj"
    mkdir -p "$out/obj" "$out/corpus" "$out/findings"
    for src in "$@"; do
        obj="$out/obj/$(echo "${src#Sources/}" | tr / -).o"
        clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "${obj%.cpp.o}.o" &
        while (($(jobs -rp | wc -l) >= 6)); do wait -n; done
    done
    while (($(jobs -rp | wc -l) > 0)); do wait -n; done
    rm -f "$out/libcore.a"
    ar rcs "$out/libcore.a" "$out"/obj/*.o
}

# fuzz_link OUT TARGET.cpp BINARY: links a libFuzzer target against OUT/libcore.a.
fuzz_link() {
    clang++ "${flags[@]}" -fsanitize=fuzzer "$2" "$1/libcore.a" $(pkg-config --libs "${packages[@]}") \
        -lpthread -o "$1/$3"
}
