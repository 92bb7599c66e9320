/*
 * Checks that a path becomes a file URL without losing a byte, and that revealing an item asks a
 * file manager over D-Bus, opening the enclosing folder when none is there. The fake service and
 * the open function each record what reaches them, so a test can tell which way was taken.
 * Requests on the private bus are answered through the event loop, which the tests run until
 * something has been recorded.
 */
#include "Platform/Desktop/FileManager.h"
#include "PrivateBus.h"
#include "QtApp.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>

namespace lumaro::desktop {
namespace {

TEST(FileUrl, KeepsEveryByteOfThePath) {
    struct Case {
        std::string path;
        QByteArray encoded;
    };
    const Case cases[] = {
        {"/home/you/Downloads/report.pdf", "file:///home/you/Downloads/report.pdf"},
        {"/home/you/My Files/a#b?c%d", "file:///home/you/My%20Files/a%23b%3Fc%25d"},
        {"/home/you/caf\xc3\xa9.txt", "file:///home/you/caf%C3%A9.txt"},
        {"/home/you/latin1-\xe9\xff.txt", "file:///home/you/latin1-%E9%FF.txt"}, // not UTF-8
        {"/", "file:///"},
    };
    for (const auto& c : cases) {
        const QUrl url = fileUrl(c.path);
        EXPECT_TRUE(url.isValid()) << c.path;
        EXPECT_EQ(url.toEncoded(), c.encoded) << c.path;
        // Decoding must give back the original bytes. With the scheme removed, "//" and the path
        // remain, and a lone 0xe9 has to return as that byte, not as a replacement character.
        EXPECT_EQ(QByteArray::fromPercentEncoding(url.toEncoded(QUrl::RemoveScheme)).toStdString(),
                  "//" + c.path);
    }
}

// A file manager on the bus that records what it was asked to show.
class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& /*startupId*/) { shown += uris; }
};

class Reveal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.running()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
    }

    test::PrivateBus bus;
    std::vector<QUrl> opened;
    // Records the URL and opens nothing on the desktop.
    std::function<bool(const QUrl&)> open = [this](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
};

TEST_F(Reveal, AsksTheFileManagerToShowTheItem) {
    FakeFileManager fake;
    auto service = bus.connect();
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake,
                                       QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    // This FileManager is destroyed at the end of the statement, before the event loop runs, so
    // the request must not depend on it staying alive.
    FileManager(bus.connect(), open).reveal("/home/you/Downloads/caf\xe9 1.pdf");
    EXPECT_TRUE(test::runUntil([&] { return !fake.shown.isEmpty(); }));
    EXPECT_EQ(fake.shown, QStringList{QStringLiteral("file:///home/you/Downloads/caf%E9%201.pdf")});
    // Leaves time for a late fallback; checked at once, opened could be empty merely because the
    // folder had not been opened yet.
    test::runFor(100);
    EXPECT_TRUE(opened.empty());
}

TEST_F(Reveal, WithoutAFileManagerOpensTheFolderHoldingTheItem) {
    const FileManager manager(bus.connect(), open);
    manager.reveal("/home/you/Downloads/report.pdf");
    EXPECT_TRUE(test::runUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("file:///home/you/Downloads"))});

    // A folder is shown in its parent; without any bus at all the fallback is immediate.
    opened.clear();
    // The slash at the end must not count as an empty last name: /home/you/Downloads/ gives
    // /home/you. No event loop runs before the check, so the folder has to be opened within the
    // call.
    FileManager(QDBusConnection(QStringLiteral("no-such-connection")), open).reveal("/home/you/Downloads/");
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("file:///home/you"))});
}

} // namespace
} // namespace lumaro::desktop

#include "FileManagerTests.moc"
