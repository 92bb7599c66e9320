/*
 * Fills 16 bytes from the kernel or a per-thread generator, stamps the UUID bits and prints hex.
 * The isUuidText check in PrivateFiles.cpp accepts just this upper-case layout, so the two must
 * change together.
 */
#include "Platform/System/RandomUuid.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <random>
#include <sys/random.h>

namespace lumaro::sys {

std::string randomUuidText() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n > 0) {
            filled += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            // No kernel randomness: identifiers only need to be unique, not secret.
            static thread_local std::mt19937_64 fallback{std::random_device{}()};
            // Overwrites every byte, including those getrandom already filled.
            for (auto& b : bytes)
                b = static_cast<std::uint8_t>(fallback());
            break;
        }
    }
    // Sets version 4 and variant binary 10: 0xFF becomes 0x4F in byte 6 and 0xBF in byte 8.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(hex[bytes[i] >> 4]);
        text.push_back(hex[bytes[i] & 0x0F]);
    }
    return text;
}

} // namespace lumaro::sys
