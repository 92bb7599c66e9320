/*
 * Pins which kind a file gets from its name and a screenshot flag, and how a kind goes to a raw
 * word or JSON and back. One table of names drives the first test. The second runs over the full
 * list of kinds, then tries words and JSON values that must give no kind.
 */
#include "LumaroCore/Facts/FileKind.h"
#include "LumaroCore/Common/Json.h"

#include <gtest/gtest.h>

using namespace lumaro;

// The flag outranks the name: "setup.pkg" is an installer without it and a screenshot with it.
// Letter case is ignored, so "setup.PKG" counts too. A name with no usable extension ("README",
// "trailing.", ".bashrc") gives other, as an unknown extension does.
TEST(FileKind, KindOfANameFollowsInstallersArchivesThenTheTypeDatabase) {
    struct Case {
        const char* name;
        bool screenshot;
        FileKind expected;
    };
    const Case cases[] = {
        {"Photo.JPG", false, FileKind::image},
        {"setup.PKG", false, FileKind::installer},
        {"Tool.dmg", false, FileKind::installer},
        {"code_1.85.1_amd64.deb", false, FileKind::installer},
        {"app-2.1.x86_64.rpm", false, FileKind::installer},
        {"Krita.AppImage", false, FileKind::installer},
        {"backup.tar.gz", false, FileKind::archive},
        {"bundle.7z", false, FileKind::archive},
        {"README", false, FileKind::other},
        {"trailing.", false, FileKind::other},
        {".bashrc", false, FileKind::other},
        {"clip.mov", false, FileKind::video},
        {"clip.mp4", false, FileKind::video},
        {"song.mp3", false, FileKind::audio},
        {"song.flac", false, FileKind::audio},
        {"picture.png", false, FileKind::image},
        {"paper.pdf", false, FileKind::document},
        {"notes.txt", false, FileKind::document},
        {"letter.docx", false, FileKind::document},
        {"letter.odt", false, FileKind::document},
        {"sheet.xlsx", false, FileKind::document},
        {"slides.pptx", false, FileKind::document},
        {"essay.rtf", false, FileKind::document},
        {"data.unknownext", false, FileKind::other},
        {"Screenshot 2026-01-02 at 10.00.00.png", true, FileKind::screenshot},
        {"setup.pkg", true, FileKind::screenshot},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileKind::of(c.name, c.screenshot), c.expected) << c.name;
    }
}

TEST(FileKind, RawWordsNounsAndJsonForm) {
    // A kind added to or dropped from the list fails here first, so the table above gets looked at
    // too.
    ASSERT_EQ(FileKind::allCases.size(), 8u);
    for (const FileKind kind : FileKind::allCases) {
        EXPECT_EQ(FileKind::fromRaw(kind.rawValue()), kind);
        EXPECT_EQ(Json(kind), Json(std::string(kind.rawValue())));
        EXPECT_EQ(Json(kind).get<FileKind>(), kind);
        EXPECT_FALSE(kind.noun().empty());
    }
    EXPECT_EQ(FileKind(FileKind::audio).noun(), "audio file");
    EXPECT_EQ(FileKind(FileKind::other).noun(), "file");
    // Raw words must match exactly, capitals included. Reading JSON that holds an unknown word or
    // a number yields nothing instead of throwing.
    EXPECT_FALSE(FileKind::fromRaw("Video"));
    EXPECT_FALSE(FileKind::fromRaw(""));
    EXPECT_FALSE(JsonValue::as<FileKind>(Json("movie")));
    EXPECT_FALSE(JsonValue::as<FileKind>(Json(3)));
}
