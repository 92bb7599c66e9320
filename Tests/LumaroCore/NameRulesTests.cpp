/*
 * Pins down how the core reads text it did not choose: hosts and URLs, names of unfinished
 * downloads, names of screenshots, and characters that would disturb a sentence. Nearly every test
 * is a table of inputs and expected results, looped through one static function, and the input is
 * streamed into the expectation so a failing row names itself. The rows work in pairs, an accepted
 * form next to a close one that must be refused, so loosening a rule breaks a neighbour. No test
 * here writes a file, and none depends on another.
 */
#include "LumaroCore/Common/Text.h"
#include "LumaroCore/Facts/Domain.h"
#include "LumaroCore/Facts/PartialDownloads.h"
#include "LumaroCore/Facts/Screenshots.h"
#include "LumaroCore/Records/MoveError.h"

#include <gtest/gtest.h>

using namespace lumaro;

// Lowercases the host, ignores stray dots at either end and keeps the site name with its public
// suffix. The suffix may have two parts: "a.b.example.co.uk" keeps three labels, while
// "a.b.example.io" keeps two.
TEST(Domain, RegistrableKeepsTheSiteName) {
    const std::pair<const char*, const char*> cases[] = {
        {"WWW.Example.COM", "example.com"},
        {"www.www.example", "www.example"},
        {"downloads.example.com", "example.com"},
        {"a.b.example.co.uk", "example.co.uk"},
        {"a.b.example.io", "example.io"},
        {"example.co.uk", "example.co.uk"},
        {"mirror.ac.uk", "mirror.ac.uk"},
        {"localhost", "localhost"},
        {"www.localhost", "localhost"},
        {"..a..b.example.com.", "example.com"},
        {"", ""},
        // Addresses are kept whole, never cut like names.
        {"127.0.0.1", "127.0.0.1"},
        {"192.168.100.20.", "192.168.100.20"},
        {"www.10.0.0.1", "www.10.0.0.1"},
        {"0x7F.0.0.0x1", "0x7f.0.0.0x1"},
        {"::1", "::1"},
        {"2001:DB8::1", "2001:db8::1"},
        {"::ffff:10.0.0.1", "::ffff:10.0.0.1"},
        {"fe80::1%eth0", "fe80::1%eth0"},
        {"1.2.3.example", "3.example"},
    };
    for (const auto& [host, expected] : cases)
        EXPECT_EQ(Domain::registrable(host), expected) << host;
}

// The host is what is left of the authority without user info, port and IPv6 brackets. An empty
// result stands for no usable host: no scheme, a scheme that starts with a digit, an empty
// authority or a space inside the host.
TEST(Domain, UrlHostReadsTheAuthority) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.com/a", "example.com"},
        {"https://u:p@example.com:8080/a?b#c", "example.com"},
        {"http://[::1]:80/", "::1"},
        {"https://example.com", "example.com"},
        {"https:///path", ""},
        {"example.com/a", ""},
        {"https://exa mple.com/", ""},
        {"1http://example.com", ""},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(Domain::urlHost(url), expected) << url;
}

// Endings are compared without regard to case and count only at the very end, so
// "report.partial.pdf" is a finished file. A leading dot is enough by itself, but a leading "~"
// needs the "$" after it.
TEST(PartialDownloads, UnfinishedHiddenAndLockFilesArePartial) {
    const std::pair<const char*, bool> cases[] = {
        {"movie.mkv.crdownload", true},
        {"Movie.PART", true},
        {"a.download", true},
        {"x.opdownload", true},
        {"f.!ut", true},
        {"g.aria2", true},
        {"h.tmp", true},
        {".hidden.pdf", true},
        {"~$report.docx", true},
        {"partial report.pdf", false},
        {"report.partial.pdf", false},
        {"report.pdf", false},
        {"~report.docx", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(PartialDownloads::isPartial(name), expected) << name;
}

// The names downloads have while they arrive, against the file each one becomes.
TEST(PartialDownloads, AnUnfinishedDownloadMayBecomeTheFileItIsNamedFor) {
    // The partial ending comes off first, then a random part of exactly eight letters, digits, "-"
    // or "_", wherever it stands between the dots. "my.notes.v2.tar.Ab3dE9xZ.gz.part" thus leaves
    // "my.notes.v2.tar.gz". When the random part replaced the whole stem, only the extension is
    // left to compare, so "ZT5KR1EL.pdf.part" may become "report.pdf" but "ZT5KR1EL.part" may not.
    const struct {
        const char* partial;
        const char* name;
        // False also when the name has no partial ending to lose, when both names are the same,
        // and when the final name is empty.
        bool mayBecome;
    } cases[] = {
        {"report.pdf.part", "report.pdf", true},          // one browser, long ago
        {"report.ZT5KR1EL.pdf.part", "report.pdf", true}, // the same browser today
        {"ZT5KR1EL.pdf.part", "report.pdf", true},        // ... and in between
        {"report.pdf.crdownload", "report.pdf", true},
        {"report.pdf.download", "report.pdf", true},
        {"report.pdf.PART", "report.pdf", true},
        {"my.notes.v2.Ab-3_E9x.tar.gz.part", "my.notes.v2.tar.gz", true},
        {"my.notes.v2.tar.Ab3dE9xZ.gz.part", "my.notes.v2.tar.gz", true},
        {"README.ZT5KR1EL.part", "README", true},
        {"ZT5KR1EL.part", "README", true},
        {"ZT5KR1EL.part", "report.pdf", false},
        {"ZT5KR1EL.zip.part", "report.pdf", false},
        {"report.ZT5KR1E.pdf.part", "report.pdf", false}, // seven characters are not the random part
        {"report.ZT5KR1EL9.pdf.part", "report.pdf", false},
        {"report.ZT5K.1EL.pdf.part", "report.pdf", false},
        {"other.ZT5KR1EL.pdf.part", "report.pdf", false},
        {"report.pdf.part", "report.pdf.part", false},
        {"report.pdf", "report.pdf", false},
        {"report.doc.part", "report.pdf", false},
        {"Unconfirmed 123456.crdownload", "report.pdf", false},
        {"report.pdf.part", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PartialDownloads::mayBecome(c.partial, c.name), c.mayBecome)
            << c.partial << " → " << c.name;
}

// The prefix must open the name, match in case and be followed by a space, which is why
// "Screenshot.png" is refused.
TEST(Screenshots, NamesWithAKnownPrefixAndItsSpaceLookLikeScreenshots) {
    // Spelled with a typographic apostrophe and with accents as separate combining characters. It
    // must match just as the plain apostrophe and the composed "é" do, while a bare "e" must not.
    const std::string decomposed = "Capture d\u2019e\u0301cran 2026-01-01 a\u0300 10.00.00.png";
    const std::pair<std::string, bool> cases[] = {
        {"Screenshot 2026-01-02 at 10.11.12.png", true},
        {"Screen Shot 2020-01-02 at 10.11.12.png", true},
        {"Screen Recording 2026-01-02 at 10.11.12.mov", true},
        {"Bildschirmfoto 2026-01-02 um 10.11.12.png", true},
        {"Capture d'\u00e9cran 2026.png", true},
        {decomposed, true},
        {"Capture d'e\u0301cran 2026.png", true},
        {"Captura de pantalla 2026.png", true},
        {"Schermafbeelding 2026.png", true},
        {"\u0421\u043d\u0438\u043c\u043e\u043a \u044d\u043a\u0440\u0430\u043d\u0430 2026.png", true},
        {"Screenshot.png", false},
        {"screenshot 2026.png", false},
        {"My Screenshot 2026.png", false},
        {"Capture d'ecran 2026.png", false},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(Screenshots::looksLikeScreenshotName(name), expected) << name;
    }
}

// A name quoted in a sentence shows its control characters, so a NUL or a line break can neither
// hide the rest of the name nor break up the sentence; other bytes stay as they are.
TEST(Text, ControlCharactersOfQuotedNamesAreShown) {
    // The text with a NUL is built with an explicit length, since a plain literal would end at the
    // NUL. U+0085 comes out as the replacement character, while bytes that are not valid UTF-8
    // pass through unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {std::string("a\0b", 3), "a␀b"},
        {"two\nlines\r", "two␊lines␍"},
        {"tab\there\x1b[31m", "tab␉here␛[31m"},
        {"del\x7f", "del␡"},
        {"next\xc2\x85line", "next\uFFFDline"},
        {"café \xff\xc2", "café \xff\xc2"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(Text::controlsShown(text), shown) << text;
    // The length 21 covers the whole literal, NUL and ".pdf" included. The sentence quotes only
    // the last path component.
    EXPECT_EQ(MoveError::sourceMissing(std::string("/home/a/in\nvoice\0.pdf", 21)).sentence(),
              "“in␊voice␀.pdf” is no longer there.");
}

TEST(Text, CanonicalEquivalenceCaseAndGraphemes) {
    EXPECT_TRUE(Text::canonicallyEqual("caf\u00e9", "cafe\u0301"));
    EXPECT_FALSE(Text::canonicallyEqual("cafe", "caf\u00e9"));
    EXPECT_EQ(Text::nfc("cafe\u0301"), "caf\u00e9");
    EXPECT_TRUE(Text::hasCanonicalPrefix("cafe\u0301 au lait", "caf\u00e9 "));
    // As bytes "cafe" is a prefix here, but the combining accent that follows changes the final
    // letter, so a prefix may only end where a whole visible character ends.
    EXPECT_FALSE(Text::hasCanonicalPrefix("cafe\u0301", "cafe")) << "the accent belongs to the last letter";
    EXPECT_EQ(Text::lowercased("\u00c9T\u00c9 PDF"), "\u00e9t\u00e9 pdf");
    // Three visible characters: "e" with its accent, "a", and the family emoji whose three figures
    // are held together by zero-width joiners.
    EXPECT_EQ(Text::graphemeCount("e\u0301a\U0001F468\u200D\U0001F469\u200D\U0001F467"), 3u);
    EXPECT_EQ(Text::graphemeCount(""), 0u);
}
