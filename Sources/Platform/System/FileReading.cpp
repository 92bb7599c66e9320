/*
 * Lists an open directory by walking the variable-length records that getdents64 packs into one
 * buffer, refilled until the call answers 0.
 */
#include "Platform/System/FileReading.h"

#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>

namespace lumaro::sys {

std::optional<std::vector<DirectoryEntry>> readDirectory(int fd) {
    std::vector<DirectoryEntry> entries;
    alignas(struct dirent64) std::array<char, 32 * 1024> buffer;
    for (;;) {
        const ssize_t got = calls().getdents64(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            // Entries gathered by earlier calls are dropped too, so a partial list is not taken
            // for a full one.
            return std::nullopt;
        }
        if (got == 0) return entries;
        for (ssize_t at = 0; at < got;) {
            const char* record = buffer.data() + at;
            unsigned short length = 0;
            std::memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof length);
            // A zero length would keep `at` on the same record forever, so the rest of this buffer
            // is dropped.
            if (length == 0) break;
            const unsigned char type = static_cast<unsigned char>(record[offsetof(struct dirent64, d_type)]);
            const char* name = record + offsetof(struct dirent64, d_name);
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) entries.push_back({name, type});
            at += length;
        }
    }
}

} // namespace lumaro::sys
