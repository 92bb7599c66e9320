// libFuzzer target for the image-header reader; built and run by bench/fuzz-images.sh, not by CMake.
// Besides crashes, leaks and undefined behaviour it stops on a header accepted with an empty size,
// on a WebP whose size differs from what the decoder reads from the same bytes (either one refusing
// it alone counts too), and on a decoded thumbnail larger than asked. Images the header calls small are decoded too, so a
// header that understates the pixels shows up as an allocation over the run's -malloc_limit_mb.

#include "Platform/System/ImageSource.h"

#include <algorithm>
#include <cstring>
#include <leptonica/allheaders.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Decoding more than this many pixels per input would make the run crawl; the header alone is read.
constexpr long long kDecodedPixels = 1 << 20;
constexpr int kThumbnail = 64;

[[noreturn]] void fail(const char* what, long long a, long long b) {
    std::fprintf(stderr, "image fuzz: %s: %lld %lld\n", what, a, b);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const bool quiet = [] {
        setMsgSeverity(L_SEVERITY_NONE);
        return true;
    }();
    (void)quiet;
    // A file without a name, opened again through its descriptor's path like any file.
    const int fd = ::memfd_create("image", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    auto image = lumaro::sys::ImageSource::open(path);
    // Files shorter than every format's header are refused whole, the decoder's few tiny ones included.
    if (size >= 24 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0) {
        l_int32 width = 0, height = 0, samples = 0;
        const bool decodable = readHeaderMemWebP(data, size, &width, &height, &samples) == 0;
        if (decodable != image.has_value()) fail("webp accepted by one reader only", decodable, image.has_value());
        if (image && (image->width() != width || image->height() != height))
            fail("webp size differs from the decoder's", image->width(), width);
    }
    if (image) {
        if (image->width() < 1 || image->height() < 1) fail("empty size", image->width(), image->height());
        if (image->orientation() < 1 || image->orientation() > 8)
            fail("orientation", image->orientation(), 0);
        if (static_cast<long long>(image->width()) * image->height() <= kDecodedPixels) {
            if (const auto thumbnail = image->thumbnail(kThumbnail)) {
                if (std::max(thumbnail->width(), thumbnail->height()) > kThumbnail)
                    fail("thumbnail too large", thumbnail->width(), thumbnail->height());
            }
        }
    }
    ::close(fd);
    return 0;
}
