/*
 * Compares the status sentence and the wording of a pause's end with tables of expected strings.
 * Both tests pin the time zone to Berlin and pass the current moment and the locale in, so the
 * expected clock times don't depend on the machine. A row starts from a default input and sets the
 * fields it is about, and results go through one space-normalising step before they are compared.
 */
#include "Lumaro/Menu/StatusLine.h"
#include "Support/ScopedTimeZone.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

Date at(const char* iso) {
    // The parse result is dereferenced without a check, so the text has to be a well-formed
    // timestamp.
    return *Iso8601::parse(iso);
}

const Date kNow = at("2026-12-17T09:00:00Z"); // 10:00 in Berlin
const QLocale kUS(QLocale::English, QLocale::UnitedStates);

// Locale data writes an ordinary or a narrow space before "AM"; the tests accept either.
QString spaced(QString text) {
    return text.replace(u'\u202f', u' ');
}

template <typename Edit>
StatusInput with(Edit edit) {
    StatusInput input;
    edit(input);
    return input;
}

// Rows that set several fields show which one wins: an alert over unreadable folders, those over a
// pause and the welcome, the welcome over failures, and failures over moving or waiting files.
TEST(StatusLine, TheFirstRuleThatHoldsGivesTheSentence) {
    const test::ScopedTimeZone berlin("Europe/Berlin");
    const std::vector<std::string> twoFolders{"/home/you/Downloads", "/home/you/Desktop"};
    const std::pair<StatusInput, QString> cases[] = {
        {{}, "Watching · All Clear"},
        {with([](auto& s) { s.boardingCount = 3; }), "Watching · 3 Waiting"},
        {with([](auto& s) {
             s.movingCount = 2;
             s.boardingCount = 3;
         }),
         "Moving 2…"},
        {with([](auto& s) {
             s.failedCount = 1;
             s.boardingCount = 4;
         }),
         "1 Couldn't Move"},
        {with([](auto& s) { s.pausedFolders = {"/home/you/Desktop"}; }),
         "Watching · All Clear · Desktop Paused"},
        {with([](auto& s) {
             // Three paused folders are counted, not named, and the suffix follows the failure
             // sentence while the two moving files go unsaid.
             s.pausedFolders = {"/a", "/b", "/c"};
             s.movingCount = 2;
             s.failedCount = 1;
         }),
         "1 Couldn't Move · 3 Folders Paused"},
        {with([&](auto& s) {
             // With two unreadable folders the sentence names only the first, by the last part of
             // its path.
             s.inaccessible = twoFolders;
             s.isPaused = true;
             s.pausedUntil = distantFuture;
             s.isPausedIndefinitely = true;
             s.needsWelcome = true;
         }),
         "Can't See Downloads"},
        // A problem with Lumaro's own data is said until it is dismissed, before everything else.
        {with([&](auto& s) {
             s.alert = "Saved Routes Set Aside";
             s.inaccessible = twoFolders;
             s.needsWelcome = true;
         }),
         "Saved Routes Set Aside"},
        {with([](auto& s) {
             s.needsWelcome = true;
             s.failedCount = 2;
         }),
         "Not Watching Yet"},
        {with([](auto& s) {
             s.isPaused = true;
             s.pausedUntil = distantFuture;
             s.isPausedIndefinitely = true;
             // A pause of everything drops the suffix for single folders.
             s.pausedFolders = {"/a", "/b"};
         }),
         "Paused"},
        {with([](auto& s) {
             s.isPaused = true;
             s.pausedUntil = at("2026-12-17T16:30:00Z");
             s.pausedFolders = {"/a"};
         }),
         "Paused Until 5:30 PM"},
        // A pause whose end has passed is no pause.
        {with([](auto& s) {
             s.pausedUntil = at("2026-12-17T08:00:00Z");
             s.boardingCount = 1;
         }),
         "Watching · 1 Waiting"},
        {with([](auto& s) { s.pausedFolders = {"/home/you/\xC3\xA9t\xC3\xA9"}; }),
         "Watching · All Clear · été Paused"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(spaced(statusLine(input, kNow, kUS)), expected);
}

TEST(StatusLine, APauseEndShowsTheTimeTodayAndTheDayOtherwise) {
    const test::ScopedTimeZone berlin("Europe/Berlin");
    // Today and tomorrow go by the local date: 22:30Z and 23:30Z share a UTC day, but in Berlin
    // they are 23:30 and 00:30 of the next day, so that row says "Tomorrow". The German row
    // changes the clock format and keeps the English words.
    const Date lateEvening = at("2026-12-17T22:30:00Z"); // 23:30
    const std::tuple<Date, Date, QLocale, QString> cases[] = {
        {kNow, at("2026-12-17T16:30:00Z"), kUS, "5:30 PM"},
        {kNow, at("2026-12-18T07:00:00Z"), kUS, "Tomorrow at 8:00 AM"},
        {lateEvening, at("2026-12-17T23:30:00Z"), kUS, "Tomorrow at 12:30 AM"},
        {kNow, at("2026-12-24T07:00:00Z"), kUS, "12/24/26, 8:00 AM"},
        {kNow, at("2026-12-18T07:00:00Z"), QLocale(QLocale::German, QLocale::Germany), "Tomorrow at 08:00"},
    };
    for (const auto& [now, until, locale, expected] : cases)
        EXPECT_EQ(spaced(pauseEnd(until, now, locale)), expected) << Iso8601::format(until);
}

} // namespace
} // namespace lumaro
