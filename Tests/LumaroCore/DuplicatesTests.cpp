/*
 * Decides whether a download repeats something already in its folder: a numbered copy beside its
 * original, or an archive beside the folder unpacked from it. A copy is recognised in steps, first
 * by taking the copy mark off its name, then by size, then by content. Content is compared in full
 * up to 8 MiB and by samples above that. Real files in a temporary directory drive the tests, and
 * system calls are replaced to count opens or make reads fail.
 */
#include "LumaroCore/Rules/Duplicates.h"
#include "Platform/System/Sys.h"
#include "Support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace lumaro;

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;

// The values i * 31 % 251 repeat every 251 bytes; adding i / 4096 shifts them by one at each 4
// KiB, so neighbouring blocks differ. Byte 9 is 279 % 251 = 28.
std::string pattern(std::int64_t size) {
    std::string bytes(static_cast<size_t>(size), '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 4096) % 251);
    return bytes;
}

// XOR with a non-zero mask is certain to change the byte and keeps the length, so only content can
// tell the two apart. The offset must be below the size.
std::string changedAt(std::string bytes, std::int64_t offset) {
    bytes[static_cast<size_t>(offset)] = static_cast<char>(bytes[static_cast<size_t>(offset)] ^ 0x5a);
    return bytes;
}

// Only the path and size are filled in. The size is the caller's word and must match the file
// written.
FileFacts factsOf(const std::string& path, std::int64_t size) {
    FileFacts facts;
    facts.path = path;
    facts.size = size;
    return facts;
}

} // namespace

TEST(Duplicates, OriginalIsTheSameFileUnderTheNameItWasCopiedFrom) {
    test::TempDir dir;
    dir.write("Report.pdf", "report");
    dir.write("Photo.jpg", "photo");
    dir.write("archive", "tar");
    // The byte 0xff never occurs in valid UTF-8, so this name must be handled as raw bytes and
    // come back unaltered.
    dir.write("R\xff"
              "sum\u00e9.txt",
              "bytes");
    dir.write("Draft.txt", "draft one");
    dir.mkdirs("Folder.pdf");

    // The answer is the original's name as it stands on disk: “Report(12).PDF” gives “Report.pdf”,
    // so the extension is matched without regard to case. Numbers in brackets may have several
    // digits, a number after a dash only one. Draft (1).txt has 9 bytes like its original and is
    // refused on content alone, while Folder.pdf is a directory and cannot be an original.
    const std::pair<std::pair<const char*, const char*>, std::optional<std::string>> cases[] = {
        {{"Report (2).pdf", "report"}, "Report.pdf"},
        {{"Report (12).pdf", "report"}, "Report.pdf"},
        {{"Report(1).pdf", "report"}, "Report.pdf"}, // numbered with no space
        {{"Report(12).PDF", "report"}, "Report.pdf"},
        {{"archive(1)", "tar"}, "archive"},
        {{"Report  (1).pdf", "report"}, std::nullopt}, // "Report .pdf" is not there
        {{"(1).pdf", "x"}, std::nullopt},
        {{"Report-1.pdf", "report"}, "Report.pdf"},
        {{"Report copy.pdf", "report"}, "Report.pdf"},
        {{"Report-12.pdf", "report"}, std::nullopt}, // one digit only after a dash
        {{"Report (x).pdf", "report"}, std::nullopt},
        {{"Report (1).PDF", "report"}, "Report.pdf"},
        {{"Photo (1).JPG", "photo"}, "Photo.jpg"},
        {{"archive (1)", "tar"}, "archive"},
        {{"R\xff"
          "sum\u00e9 (1).txt",
          "bytes"},
         "R\xff"
         "sum\u00e9.txt"},
        {{"Draft (1).txt", "draft two"}, std::nullopt}, // same size, other bytes
        {{"Folder (1).pdf", "x"}, std::nullopt},
        {{"Nothing (1).pdf", "x"}, std::nullopt},
    };
    for (const auto& [file, expected] : cases) {
        const auto& [name, contents] = file;
        const std::string path = dir.write(name, contents);
        EXPECT_EQ(
            Duplicates::original(factsOf(path, static_cast<std::int64_t>(std::string_view(contents).size()))),
            expected)
            << name;
    }
}

TEST(Duplicates, ACopyOfAnotherSizeIsRefusedWithoutReadingEitherFile) {
    test::TempDir dir;
    dir.write("Report.pdf", "the original");
    const std::string copy = dir.write("Report (1).pdf", "other");
    int opens = 0;
    // Both files are written before the call is replaced, so the counter sees only the opens made
    // by the comparison.
    sys::ScopedCalls calls;
    calls->open = [&opens](const char* path, int flags, mode_t mode) {
        ++opens;
        return sys::systemCalls().open(path, flags, mode);
    };
    EXPECT_EQ(Duplicates::original(factsOf(copy, 5)), std::nullopt);
    // The sizes 5 and 12 already settle it, so no file needs opening.
    EXPECT_EQ(opens, 0);
}

TEST(Duplicates, ALargeCopyIsRecognisedBySamples) {
    test::TempDir dir;
    const std::string bytes = pattern(9 * kMiB);
    dir.write("Disk.iso", bytes);
    const std::string copy = dir.write("Disk (1).iso", bytes);
    EXPECT_EQ(Duplicates::original(factsOf(copy, 9 * kMiB)), "Disk.iso");
}

TEST(Duplicates, SameBytesComparesSmallFilesInFullAndLargeOnesBySamples) {
    test::TempDir dir;
    // Sample 0 covers the first 64 KiB; sample 1 starts at (size - 64 KiB) / 15, past 300000.
    const struct {
        // At 9 MiB the samples start (9437184 - 65536) / 15 = 624776 bytes apart, and the last
        // begins at 9371648 and reaches the end of the file. Offset 300000 lies between samples 0
        // and 1, so a change there goes unseen and the files count as the same. At exactly 8 MiB
        // the same change is found; one byte more switches to samples.
        std::int64_t size;
        std::int64_t changed; // -1: identical
        bool same;
    } cases[] = {
        {0, -1, true},
        {100, -1, true},
        {100, 99, false},
        {8 * kMiB, 300000, false}, // still compared in full
        {8 * kMiB + 1, 300000, true},
        {9 * kMiB, 300000, true},
        {9 * kMiB, -1, true},
        {9 * kMiB, 100, false},
        {9 * kMiB, 9 * kMiB - 1, false},
        {9 * kMiB, (9 * kMiB - 64 * 1024) / 15, false},
        {9 * kMiB, 9 * kMiB - 64 * 1024, false},
    };
    for (const auto& c : cases) {
        const std::string bytes = pattern(c.size);
        const std::string a = dir.write("a", bytes);
        const std::string b = dir.write("b", c.changed < 0 ? bytes : changedAt(bytes, c.changed));
        EXPECT_EQ(Duplicates::sameBytes(a, b, c.size), c.same) << c.size << " changed at " << c.changed;
    }
}

TEST(Duplicates, SameBytesIsFalseWhenAFileCannotBeOpenedOrRead) {
    test::TempDir dir;
    // One size for each way of comparing, in full and by samples, as both must treat failure as
    // “not the same”.
    for (const std::int64_t size : {std::int64_t{10}, 9 * kMiB}) {
        const std::string bytes = pattern(size);
        const std::string a = dir.write("a", bytes);
        const std::string b = dir.write("b", bytes);
        EXPECT_FALSE(Duplicates::sameBytes(a, dir / "missing", size));
        EXPECT_FALSE(Duplicates::sameBytes(dir / "missing", b, size));
        {
            // The inner block ends the failing read before the next case, which must fail because
            // the file is short and not through EIO.
            sys::ScopedCalls calls;
            calls->pread = [](int, void*, size_t, off_t) -> ssize_t {
                errno = EIO;
                return -1;
            };
            EXPECT_FALSE(Duplicates::sameBytes(a, b, size)) << size;
        }
        // A file that shrank since its size was read.
        dir.write("b", bytes.substr(0, 5));
        // Five bytes are left where 10 or 9 MiB were promised; an early end of file must not count
        // as a match.
        EXPECT_FALSE(Duplicates::sameBytes(a, b, size)) << size;
    }
}

TEST(Duplicates, UnpackedFolderNeedsAVisibleItem) {
    test::TempDir dir;
    dir.write("hidden-only/.DS_Store");
    dir.write("unpacked/IMG_0001.jpg");
    dir.write("tarball.tar/README");
    dir.write("plain", "a file named like the archive");
    dir.mkdirs("empty");

    // Only the last extension is taken off, so tarball.tar.gz looks for tarball.tar. A folder
    // holding nothing but .DS_Store counts as empty, and a plain file of the right name is no
    // unpacked folder.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"hidden-only.zip", std::nullopt}, {"unpacked.zip", "unpacked"}, {"tarball.tar.gz", "tarball.tar"},
        {"plain.zip", std::nullopt},       {"empty.7z", std::nullopt},   {"missing.zip", std::nullopt},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(Duplicates::unpackedFolder(factsOf(dir.write(name, "zip"), 3)), expected) << name;
}
