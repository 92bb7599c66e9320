/*
 * Checks what the program logs and where: LogSink's lines in a file, its time format, and the
 * lines that go to Qt's log. File tests use a fixed clock and the C locale, so whole lines can be
 * compared. Tests of Qt's log swap in a message handler through LogCapture and read the lines it
 * gathered. That handler, the filter rules and the list of lines are shared by the whole process,
 * so two captures must not overlap.
 */
#include "Lumaro/Launch/LogSink.h"
#include "Lumaro/Launch/ShellLog.h"
#include "Support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace lumaro {
namespace {

// An afternoon hour tells 24-hour from 12-hour output, and the single-digit minute and second show
// the padding.
const LogSink::Clock fivePastTwo = [] { return QTime(14, 5, 9); };

TEST(LogSink, AppendsOneTimedLinePerMessageToAnOwnerOnlyFile) {
    const test::TempDir temp;
    const std::string fresh = temp / "fresh.log";
    const std::string kept = temp.write("kept.log", "earlier line\n");

    // The same messages go to a file that does not exist yet and to one that already has a line,
    // which must survive.
    for (const std::string& path : {fresh, kept}) {
        const LogSink sink(path, QLocale::c(), fivePastTwo);
        ASSERT_TRUE(sink.writesFile()) << path;
        const auto hook = sink.hook();
        hook("moved a.pdf to Documents");
        // Line breaks inside a message are written as a backslash and a letter, so a file name
        // containing one cannot start a line of its own in the log.
        hook("new name\nwith a break\r");
    }
    const std::string lines = "14:05:09 moved a.pdf to Documents\n14:05:09 new name\\nwith a break\\r\n";
    EXPECT_EQ(test::readFile(fresh), lines);
    EXPECT_EQ(test::readFile(kept), "earlier line\n" + lines);

    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission and special bits. A file created with
    // the common 0644 would fail.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(LogSink, AFileThatCannotBeOpenedIsLeftOutSilently) {
    const test::TempDir temp;
    const std::string target = temp.write("target", "untouched");
    std::filesystem::create_symlink(target, temp / "link.log");

    // Three paths that must be refused: a symbolic link, a file in a missing folder, and a folder.
    // The link's target is an ordinary file, so it is the link itself that rules it out.
    for (const std::string& path : {temp / "link.log", temp / "missing/folder/x.log", temp.path()}) {
        const LogSink sink(path, QLocale::c(), fivePastTwo);
        EXPECT_FALSE(sink.writesFile()) << path;
        // Calling a sink without a file must still work; the check after the loop shows that the
        // line did not pass through the link.
        sink("a line for nowhere");
    }
    EXPECT_EQ(test::readFile(target), "untouched");
}

TEST(LogSink, TimeOfDayFollowsTheLocaleWithSecondsAndNoZone) {
    const std::pair<QLocale, QString> cases[] = {
        {QLocale::c(), "14:05:09"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "2:05:09\u202fPM"},
        {QLocale(QLocale::German, QLocale::Germany), "14:05:09"},
    };
    for (const auto& [locale, expected] : cases) {
        // Some locale data writes an ordinary space before "PM", some a narrow one.
        EXPECT_EQ(timeOfDay(QTime(14, 5, 9), locale).replace(u' ', u'\u202f'), expected)
            << locale.name().toStdString();
    }
}

// Catches what reaches Qt's log while it lives.
class LogCapture final {
public:
    struct Line {
        QtMsgType type;
        QString category;
        QString message;
    };
    // The list outlives each capture, so it is emptied before the new handler can add to it.
    LogCapture() {
        lines().clear();
        // Qt takes a plain function pointer here, so the lambda can capture nothing and reaches
        // the list through the static lines().
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                lines().push_back({type, QString::fromUtf8(context.category), text});
            });
    }
    // Puts back the earlier handler and drops filter rules a test has set, so debug output
    // switched on in one test does not carry over to the next.
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules({});
    }
    // A copy's destructor would restore the handler a second time, possibly while the original is
    // still capturing.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    static std::vector<Line>& lines() {
        static std::vector<Line> captured;
        return captured;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

TEST(LogSink, ModelLinesReachTheLogOnlyWhenDebugIsSwitchedOn) {
    const LogCapture capture;
    const LogSink sink(std::nullopt);
    sink("moved secret-name.pdf");
    EXPECT_TRUE(LogCapture::lines().empty());

    // The rule takes effect on the existing category at once, so the same sink that was silent
    // above now logs.
    QLoggingCategory::setFilterRules(QStringLiteral("app.lumaro.Lumaro.app.debug=true"));
    sink("moved secret-name.pdf");
    ASSERT_EQ(LogCapture::lines().size(), 1u);
    EXPECT_EQ(LogCapture::lines()[0].type, QtDebugMsg);
    EXPECT_EQ(LogCapture::lines()[0].category, "app.lumaro.Lumaro.app");
    EXPECT_EQ(LogCapture::lines()[0].message, "moved secret-name.pdf");
}

TEST(ShellLog, TheShellsOwnLinesAreLoggedByDefault) {
    const LogCapture capture;
    // A count of zero logs nothing, so these four calls give three lines.
    ShellLog::removedUnfinishedCopies(0);
    ShellLog::removedUnfinishedCopies(3);
    ShellLog::waitingForMoves(1);
    ShellLog::openAtLoginFailed(QStringLiteral("no autostart folder"));
    const std::pair<QtMsgType, QString> expected[] = {
        {QtInfoMsg, "Removed 3 unfinished copies from an interrupted move"},
        {QtInfoMsg, "Waiting for 1 move(s) to finish before quitting"},
        {QtWarningMsg, "Open at Login failed: no autostart folder"},
    };
    // This stops the test on a wrong count, which keeps the indexing below within the list.
    ASSERT_EQ(LogCapture::lines().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(LogCapture::lines()[i].type, expected[i].first);
        EXPECT_EQ(LogCapture::lines()[i].category, "app.lumaro.Lumaro.app");
        EXPECT_EQ(LogCapture::lines()[i].message, expected[i].second);
    }
}

} // namespace
} // namespace lumaro
