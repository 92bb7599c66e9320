/*
 * Pins the rules for entries that keep files from being sorted: how typed text becomes a stored
 * entry or a refusal, which entries count as extensions, and which entry covers a name. Each test
 * walks a table and prints the failing row's input. Stored entries come in two forms, extensions
 * such as ".log" and whole-name patterns such as "invoice-*", and the match table mixes both. The
 * last test checks the wildcard matching by itself.
 */
#include "LumaroCore/Rules/IgnoreList.h"

#include <gtest/gtest.h>

using namespace lumaro;
using IgnoreList::Problem;

TEST(IgnoreList, NormalizeTrimsTurnsStarDotIntoAnExtensionAndRefusesWithItsSentence) {
    struct Case {
        const char* typed;
        // Holds the entry to store, or the reason it was refused, so one comparison checks both
        // outcomes.
        std::variant<std::string, Problem> expected;
    };
    const Case cases[] = {
        {"  *.LOG\n", std::string(".LOG")},
        {"\t\u00a0\u3000invoice-*\u2028", std::string("invoice-*")},
        {"*.lo?", std::string("*.lo?")},
        {"*.tar.gz", std::string(".tar.gz")},
        {"Report 2024.pdf", std::string("Report 2024.pdf")},
        {"", Problem::empty},
        {"   ", Problem::empty},
        {"\n\r\n", Problem::empty},
        {"Downloads/old", Problem::hasFolder},
        {"a:b", Problem::hasFolder},
        {"*/", Problem::hasFolder},
        {"*", Problem::matchesEverything},
        {"?", Problem::matchesEverything},
        {"...", Problem::matchesEverything},
        {"*.*", Problem::matchesEverything},
        {"*.", Problem::matchesEverything},
        {"*?.*", Problem::matchesEverything},
        // An accent on the star makes it another character.
        {"*\u0301", std::string("*\u0301")},
        // Only white space counts: a lone combining mark after the space stays.
        {" \u0301log", std::string("\u0301log")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IgnoreList::normalize(c.typed), c.expected) << c.typed;

    // The sentences are compared word for word, so a change of wording has to be made here as
    // well.
    EXPECT_EQ(Problem(Problem::empty).message(),
              "Type an extension like .log or a name pattern like invoice-*.");
    EXPECT_EQ(Problem(Problem::hasFolder).message(),
              "Ignore entries are file names, not folders: leave out / and :.");
    EXPECT_EQ(Problem(Problem::matchesEverything).message(),
              "That would ignore every file. To stop sorting for a while, use Pause in the tray menu.");
}

// Among white space, a plain space disqualifies an entry but a tab does not: ". log" fails and
// ".l\tg" passes. The dot must come first, which is why "log" and an accented letter before a dot
// both fail.
TEST(IgnoreList, IsExtensionNeedsADotAnotherCharacterAndNoWildcardOrSpace) {
    const std::pair<const char*, bool> cases[] = {
        {".", false},    {".tar.gz", true}, {". log", false},    {".l?g", false},
        {".lo*", false}, {"log", false},    {".log", true},      {".l\tg", true},
        {".é", true},    {"", false},       {"e\u0301.", false},
    };
    for (const auto& [entry, expected] : cases)
        EXPECT_EQ(IgnoreList::isExtension(entry), expected) << entry;
}

// List order decides, not how specific an entry is: "a.pdf" gives "*.pdf" or ".PDF", whichever is
// listed first, in its stored spelling. An extension needs something before it, so a file named
// just ".log" is not covered by ".log". An entry without wildcards or leading dot must equal the
// whole name, apart from case.
TEST(IgnoreList, MatchReturnsTheFirstCoveringEntryAsStored) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"Report.LOG", {".log"}, ".log"},
        {"x.tar.log", {".log"}, ".log"},
        {".log", {".log"}, std::nullopt},
        {"a.tar.gz", {".gz"}, ".gz"},
        {"invoice-2024.pdf", {".txt", "Invoice-*"}, "Invoice-*"},
        {"readme", {"readme"}, "readme"},
        {"README", {"readme"}, "readme"},
        {"readme.txt", {"readme"}, std::nullopt},
        {"a.pdf", {"*.pdf", ".pdf"}, "*.pdf"},
        {"a.pdf", {".PDF", "*.pdf"}, ".PDF"},
        {"a.pdf", {}, std::nullopt},
        {"notes.log.txt", {".log"}, std::nullopt},
        // Canonically equivalent spellings and case-folded accents match.
        {"CAFE\u0301.TXT", {"caf\u00e9.txt"}, "caf\u00e9.txt"},
        {"r\u00e9sum\u00e9.doc", {"re\u0301sume\u0301*"}, "re\u0301sume\u0301*"},
        // "?" stands for one user-perceived character, however many bytes it takes.
        {"a\U0001F468\u200D\U0001F469\u200D\U0001F467.png", {"a?.png"}, "a?.png"},
        {"e\u0301.txt", {"?.txt"}, "?.txt"},
        {"e\u0301", {"e"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IgnoreList::match(c.name, c.entries), c.expected) << c.name;
}

// Only "*" and "?" are special; brackets and dots in a pattern stand for themselves. The pattern
// must cover the whole text, so "*.pdf" fails on "a.pdf.zip". For "*ab" on "*aab", the star has to
// grow until it holds "*a", leaving "ab" for the rest; stopping at the first "a" would miss the
// match.
TEST(IgnoreList, GlobIsAnchoredAndBacktracksToTheLastStar) {
    struct Case {
        const char* pattern;
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"a*b*c", "axxbyyc", true},
        {"a?c", "ac", false},
        {"a?c", "abc", true},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"*.pdf", "a.pdf.zip", false},
        {"*.pdf", "a.pdf.pdf", true},
        {"a*", "a", true},
        {"*a", "ba", true},
        {"*a*", "bbb", false},
        {"a**b", "ab", true},
        {"[ab]", "a", false},
        {"[ab]", "[ab]", true},
        {"a.c", "abc", false},
        {"*x*y", "axbxcy", true},
        {"report-*-final", "report-1-draft-final", true},
        {"*", "*", true},
        {"*ab", "*aab", true},
        {"a*b", "a*xb", true},
        {"a*", "b*", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IgnoreList::glob(c.pattern, c.text), c.expected) << c.pattern << " / " << c.text;
}
