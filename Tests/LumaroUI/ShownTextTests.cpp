#include "LumaroUI/Look/ShownText.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

TEST(ShownText, NamesStayDataInMenusLabelsAndTooltips) {
    const QString fffd(QChar(0xFFFD));
    const struct {
        const char* what;
        QString raw;
        QString name;
        QString menu;
    } cases[] = {
        {"markup", "<b>x</b>.pdf", "<b>x</b>.pdf", "<b>x</b>.pdf"},
        {"ampersand", "Tom & Jerry.mp4", "Tom & Jerry.mp4", "Tom && Jerry.mp4"},
        {"tab and line break", "a\tb\nc.txt", "a" + fffd + "b" + fffd + "c.txt", "a b c.txt"},
        {"right-to-left override", QString::fromUtf8("invoice\u202Efdp.exe"), "invoice" + fffd + "fdp.exe",
         "invoice" + fffd + "fdp.exe"},
        {"isolate and escape", QString::fromUtf8("a\u2067b\x1b[31m"), "a" + fffd + "b" + fffd + "[31m",
         "a" + fffd + "b" + fffd + "[31m"},
        {"accents and emoji stay", QString::fromUtf8("Café 🎉.png"), QString::fromUtf8("Café 🎉.png"),
         QString::fromUtf8("Café 🎉.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShownText::name(c.raw), c.name);
        EXPECT_EQ(ShownText::menuTitle(c.raw), c.menu);
    }

    // A menu shows the doubled "&" as one, with no shortcut key.
    QMenu menu;
    QAction* action = menu.addAction(ShownText::menuTitle("Tom & Jerry.mp4"));
    EXPECT_EQ(action->iconText(), "Tom & Jerry.mp4");

    // A tooltip reads back as the text itself, markup characters and line breaks included.
    for (const QString& raw : {QStringLiteral("<b>x</b>.pdf"), QStringLiteral("A & B\n“x” couldn't move"),
                               QStringLiteral("a  b")}) {
        QTextDocument document;
        document.setHtml(ShownText::toolTip(raw));
        EXPECT_EQ(document.toPlainText(), raw) << raw.toStdString();
    }
    EXPECT_TRUE(ShownText::toolTip({}).isEmpty());
}

// Tooltips show in a word-wrapping label sized by its own hint: a short status stays on one line, a
// long sentence wraps instead of running across the screen.
TEST(ShownText, ShortTooltipsKeepToOneLineAndLongOnesWrap) {
    const auto linesShown = [](const QString& text) {
        QLabel label;
        label.setWordWrap(true);
        label.setText(ShownText::toolTip(text));
        return label.sizeHint().height() / QFontMetrics(label.font()).lineSpacing();
    };
    EXPECT_EQ(linesShown(QString::fromUtf8("Watching · All Clear")), 1);
    EXPECT_EQ(linesShown(QString::fromUtf8("Paused until 08:00 · 3 Waiting")), 1);
    EXPECT_GT(linesShown(QString(30, u'w').append(u' ').repeated(6)), 1);
}

// The tray's status goes out as plain text (a D-Bus tray host shows markup as raw tags), unless Qt's
// own tooltip would take it for markup.
TEST(ShownText, TheTrayStatusIsPlainTextThatQtDoesNotTakeForMarkup) {
    for (const QString& status : {QString::fromUtf8("Watching · All Clear"), QStringLiteral("Not Watching Yet"),
                                  QString::fromUtf8("Paused until 08:00 · 3 Waiting")}) {
        EXPECT_EQ(ShownText::trayToolTip(status), status);
        EXPECT_FALSE(Qt::mightBeRichText(ShownText::trayToolTip(status)));
    }
    QTextDocument document;
    document.setHtml(ShownText::trayToolTip("<b>Reports</b> can't be seen"));
    EXPECT_EQ(document.toPlainText(), "<b>Reports</b> can't be seen");
}

} // namespace
} // namespace lumaro
