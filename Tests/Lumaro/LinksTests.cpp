/*
 * Checks where the menu's links, help and feedback mail lead, and what the about box says. Each
 * lookup yields nothing when it has no target, which the tests see as nullopt. Some tests use the
 * configuration compiled into the build, others pass their own and so do not depend on how the
 * build was set up. The about box is checked as plain text and also drawn to picture files.
 */
#include "Lumaro/Menu/Links.h"
#include "Support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

// This holds only while the tests are built without an update or feedback address.
TEST(Links, AnUnconfiguredBuildOpensNothingThatLeadsNowhere) {
    // The build's own defaults: no address, and the help is a README on this computer.
    EXPECT_EQ(Links::whatsNew(), std::nullopt);
    EXPECT_EQ(Links::feedback(QStringLiteral("0.1.0 (1)")), std::nullopt);
    ASSERT_EQ(Links::built().helpFiles.size(), 2u);
    for (const std::string& file : Links::built().helpFiles) {
        EXPECT_TRUE(file.ends_with("/README.md")) << file;
        EXPECT_EQ(file.find(".example"), std::string::npos) << file;
    }
    // Order matters, since help takes the first file that exists: the copy in the documentation
    // folder comes first.
    EXPECT_TRUE(Links::built().helpFiles.front().find("/doc/lumaro/") != std::string::npos);
    // The pattern is anchored at both ends, so "0.1.0 (1)" matches but "0.1.0-beta (1)" does not.
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+ \\(\\d+\\)$").match(Links::version()).hasMatch())
        << Links::version().toStdString();
}

TEST(Links, TheAboutBoxSaysWhatLumaroDoesInTwoLines) {
    QTextDocument about;
    about.setHtml(Links::aboutText());
    // Comparing the plain text leaves the markup free to change as long as the visible words and
    // line breaks stay.
    EXPECT_EQ(about.toPlainText(), QStringLiteral("Lumaro\nVersion ") + Links::version() +
                                       QStringLiteral("\nSorts your downloads the way you would.\n"
                                                      "Everything stays on this computer."));
}

// Only the saving is checked. The pictures are not compared with earlier ones, so a changed look
// does not fail here.
TEST(Snapshots, AboutBox) {
    // The macro is used inside QStringLiteral, so the build has to define it as a quoted string.
    const QString folder = QStringLiteral(LUMARO_SNAPSHOT_DIR) + QStringLiteral("/shell");
    QDir().mkpath(folder);
    // Qt takes the first colour for buttons and the second for the window and derives the rest;
    // the text colours are then set by hand.
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    for (const auto& [name, palette] : {std::pair{"light", QApplication::palette()}, std::pair{"dark", dark}}) {
        // The box QMessageBox::about shows, built without running it.
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("About Lumaro"), Links::aboutText(), QMessageBox::Ok);
        box.setPalette(palette);
        // The box is never shown, so it is sized to its contents here before it is grabbed.
        box.adjustSize();
        const QString path = folder + QStringLiteral("/about-") + QString::fromLatin1(name) + QStringLiteral(".png");
        EXPECT_TRUE(box.grab().save(path)) << path.toStdString();
    }
}

TEST(Links, HelpIsTheFirstReadmeThatIsThere) {
    const test::TempDir folder;
    const std::string source = folder.write("README.md", "# Lumaro\n");
    const std::string installed = folder / "installed/README.md";
    EXPECT_EQ(Links::help({.helpFiles = {installed, source}}), source);
    EXPECT_EQ(Links::help({.helpFiles = {installed}}), std::nullopt);
    // The order of steps carries the test: until this write only the source copy exists, and
    // afterwards the installed one wins although both do.
    folder.write("installed/README.md", "# Lumaro\n");
    EXPECT_EQ(Links::help({.helpFiles = {installed, source}}), installed);
}

TEST(Links, FeedbackMailCarriesTheVersionInItsSubject) {
    const Links::Configured links{.updatesUrl = "https://updates.test/lumaro", .feedbackAddress = "mail@lumaro.test"};
    ASSERT_TRUE(Links::whatsNew(links));
    EXPECT_EQ(Links::whatsNew(links)->toString(), QStringLiteral("https://updates.test/lumaro"));
    // The second version holds characters with a meaning in a URL: a bare "&" would split the
    // subject, a bare "#" would end the query. The third adds letters outside ASCII.
    const QString versions[] = {"0.1.0 (1)", "1.0 & more #2+3=5 ?x", "2.0 (ünï)"};
    for (const QString& version : versions) {
        const auto url = Links::feedback(version, links);
        ASSERT_TRUE(url);
        EXPECT_TRUE(url->isValid());
        EXPECT_EQ(url->scheme(), "mailto");
        EXPECT_EQ(url->path(), QStringLiteral("mail@lumaro.test"));
        const QUrlQuery query(*url);
        ASSERT_EQ(query.queryItems().size(), 1) << url->toString().toStdString();
        EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Lumaro " + version + " feedback");
    }
    // The exact bytes matter too: spaces must be "%20", because mail programs may show a "+" in a
    // mailto link as a plus sign.
    EXPECT_EQ(Links::feedback("0.1.0 (1)", links)->toEncoded(),
              "mailto:mail@lumaro.test?subject=Lumaro%200.1.0%20%281%29%20feedback");
}

} // namespace
} // namespace lumaro
