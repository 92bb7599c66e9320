/*
 * Paints buttons, turning text, symbols, the mark and cards onto in-memory images, without showing
 * a window. Each test makes a fresh canvas per entry in schemes, draws on it with one QPainter,
 * ends the painter and passes the image to save. Widgets take a detour through drawWidget, which
 * sizes and places them; hover and press must run before it, because the picture catches whatever
 * state the widget is in at that moment. What can fail here is little: a picture that can't be
 * written, or an empty list of symbols.
 */
#include "LumaroUI/Look/Card.h"
#include "LumaroUI/Look/FlapText.h"
#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/FooterButton.h"
#include "LumaroUI/Look/MenuBarMark.h"
#include "LumaroUI/Look/Metrics.h"
#include "LumaroUI/Look/Palette.h"
#include "LumaroUI/Look/PercentLabel.h"
#include "LumaroUI/Look/Symbols.h"
#include "LumaroUI/Look/TagButton.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

// Pictures of the look in both schemes, written into the build tree for a person to look at. They are
// produced, not compared: fonts differ between machines.
namespace lumaro {
namespace {

constexpr double ratio = 2; // drawn at twice the pixels, so details can be seen

// LUMARO_SNAPSHOT_DIR has to be a string literal, since QStringLiteral works on literals. The
// result of mkpath is not looked at; if the folder can't be made, the picture can't be written
// either and save reports the path.
QString snapshotPath(const QString& name) {
    const QString folder = QStringLiteral(LUMARO_SNAPSHOT_DIR) + QStringLiteral("/look");
    QDir().mkpath(folder);
    return folder + u'/' + name + QStringLiteral(".png");
}

// The palette is held by address, and the Cards test compares that address with &Palette::dark to
// pick the colour scheme. An entry pointing to a copy of the dark palette would get the light
// scheme there.
struct Scheme {
    const char* name;
    const Palette* pal;
};
const Scheme schemes[] = {{"dark", &Palette::dark}, {"light", &Palette::light}};

// A canvas filled with the palette's surface, the way a tag or the board lies under the pieces.
QImage canvas(QSize size, const Palette& pal) {
    // The size is given in points and grows by the ratio: 420 by 150 points become 840 by 300
    // pixels.
    QImage image(QSize(int(size.width() * ratio), int(size.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    // From here on a painter on this image counts in points. Without this line the same
    // coordinates would mean pixels, and the drawing would fill just the top left quarter.
    image.setDevicePixelRatio(ratio);
    image.fill(pal.surface());
    return image;
}

// The assertion needs a function that returns void, and on failure it leaves this helper, not the
// test. The caller goes on with the next scheme, so one unwritable picture doesn't hold back the
// other.
void save(const QImage& image, const QString& name) {
    const QString path = snapshotPath(name);
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

// No layout sizes these widgets, so they take their own size hint first. The flags leave out
// DrawWindowBackground, which keeps the canvas visible behind the widget, and save and restore
// keep the shift from moving whatever is painted next.
void drawWidget(QPainter& painter, QWidget& widget, QPointF at) {
    widget.resize(widget.sizeHint());
    painter.save();
    painter.translate(at);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.restore();
}

// The point is the left end of the text's baseline, not its top corner, so y = 18 puts the letters
// above 18. Pen and font stay changed on the painter afterwards; later text must set its own.
void caption(QPainter& painter, const Palette& pal, QPointF at, const QString& text) {
    painter.setPen(pal.faint());
    painter.setFont(Font::system(Metrics::caption));
    painter.drawText(at, text);
}

// sendEvent delivers at once, so the widget has handled the event before the next line draws it.
// No real pointer is involved.
void hover(QWidget& widget) {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&widget, &event);
}

// No release follows, so the button is still held down when its picture is taken.
void press(QWidget& widget) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST(Snapshots, Buttons) {
    for (const Scheme& scheme : schemes) {
        const Palette& pal = *scheme.pal;
        QImage image = canvas({420, 150}, pal);
        QPainter painter(&image);

        caption(painter, pal, {12, 18}, "footer buttons: at rest, hovered");
        FooterButton notNow("Not Now", pal, pal.meta(), {});
        FooterButton run("Run Automatically", pal, pal.amber(), {});
        drawWidget(painter, notNow, {12, 26});
        hover(run);
        drawWidget(painter, run, {90, 26});

        caption(painter, pal, {12, 82}, "tag buttons: rest, hover, pressed, copying, alert");
        // Hands back a raw pointer that the caller must own; the array below wraps it in a
        // unique_ptr straight away.
        const auto tagButton = [&](QWidget* label) {
            auto* button = new TagButton(pal);
            button->setLabel(label);
            return button;
        };
        // The order matches the caption, and the indexes below count on it: 1 is hovered, 2 is
        // hovered and pressed, 3 shows a percentage.
        std::unique_ptr<TagButton> buttons[] = {
            std::unique_ptr<TagButton>(tagButton(new FlapText("MOVE", {8, 12, pal.amber()}))),
            std::unique_ptr<TagButton>(tagButton(new FlapText("CHOOSE", {8, 12, pal.amber()}))),
            std::unique_ptr<TagButton>(tagButton(new FlapText("TRASH", {8, 12, pal.amber()}))),
            std::unique_ptr<TagButton>(tagButton(new PercentLabel(pal.done()))),
            std::unique_ptr<TagButton>(tagButton(new FlapText("RETRY", {8, 12, pal.alert()}))),
        };
        hover(*buttons[1]);
        // The pointer enters before it presses, as it would in real use.
        hover(*buttons[2]);
        press(*buttons[2]);
        // The cast is unchecked and holds because element 3 was built with a PercentLabel. If the
        // array is reordered, this index must move with it.
        static_cast<PercentLabel*>(buttons[3]->label())->setFraction(0.42);
        double x = 12;
        for (auto& button : buttons) {
            drawWidget(painter, *button, {x, 92});
            // The next button starts 8 points after this one: one at 12 with a hint 60 wide puts
            // its neighbour at 80.
            x += button->sizeHint().width() + 8;
        }
        // The painter would otherwise stay active on the image until the end of the loop body,
        // after the save.
        painter.end();
        save(image, QStringLiteral("buttons-") + scheme.name);
    }
}

TEST(Snapshots, FlapTextFrames) {
    for (const Scheme& scheme : schemes) {
        const Palette& pal = *scheme.pal;
        // Seeded anew for each scheme, so the dark and light pictures show the same steps. It is
        // declared before flap, which is given its address, and therefore outlives it.
        QRandomGenerator random(2026);
        FlapText flap(
            "MOVE",
            {.width = 8, .size = 12, .color = pal.amber(), .alignment = FlapText::Alignment::trailing});
        flap.setRandomSource(&random);
        FlapText learned(
            "LEARNED",
            {.width = 7, .size = 11, .color = pal.amber(), .alignment = FlapText::Alignment::leading});
        // The change of text comes after the random source is set, so the whole turn draws from
        // the seeded one.
        flap.setText("MOVING");
        std::vector<QImage> frames;
        // Frames go into images of their own because the height of the final canvas depends on how
        // many there turn out to be. They are transparent, so the surface shows through later.
        const auto grabFrame = [&] {
            QImage frame(flap.sizeHint() * ratio, QImage::Format_ARGB32_Premultiplied);
            frame.setDevicePixelRatio(ratio);
            frame.fill(Qt::transparent);
            flap.resize(flap.sizeHint());
            flap.render(&frame);
            frames.push_back(frame);
        };
        // Grabbing before advancing catches the state right after setText, and the grab after the
        // loop catches the settled word. A turn of n steps thus gives n + 1 rows. The loop ends
        // only if advance brings the turn to an end.
        while (flap.isTurning()) {
            grabFrame();
            flap.advance();
        }
        grabFrame();
        const int rowHeight = flap.sizeHint().height() + 6;
        // With a hint 14 high a row takes 20, so ten frames need 30 + 200 + 30 = 260 points; the
        // last 30 hold the extra sample.
        QImage image = canvas({260, 30 + rowHeight * int(frames.size()) + 30}, pal);
        QPainter painter(&image);
        caption(painter, pal, {12, 16}, "MOVE → MOVING, seeded, one row a step");
        for (std::size_t i = 0; i < frames.size(); ++i) {
            painter.drawImage(QPointF(12, 24 + rowHeight * double(i)), frames[i]);
            caption(painter, pal, {100, 24 + rowHeight * double(i) + 12}, QString::number(i));
        }
        // A word that was never changed, for comparison, 6 points below the last row: at y = 230
        // for ten rows of 20.
        drawWidget(painter, learned, {12, 24 + rowHeight * double(frames.size()) + 6});
        painter.end();
        save(image, QStringLiteral("flap-text-") + scheme.name);
    }
}

TEST(Snapshots, Symbols) {
    const QStringList names = Symbols::names();
    ASSERT_FALSE(names.isEmpty());
    const int columns = 4;
    // Rounds up, so a last row that is not full still gets its space: 9 names give 12 / 4 = 3
    // rows, 8 names give 11 / 4 = 2.
    const int rows = (int(names.size()) + columns - 1) / columns;
    for (const Scheme& scheme : schemes) {
        const Palette& pal = *scheme.pal;
        QImage image = canvas({columns * 190, rows * 34 + 10}, pal);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < int(names.size()); ++i) {
            // Fills row by row: index 5 is column 1, row 1, and lands at (200, 42).
            const QPointF at(10 + (i % columns) * 190, 8 + (i / columns) * 34);
            // The tag's icon tile: 34 points, radius 10, raise tone, the symbol at 14 points.
            painter.setPen(Qt::NoPen);
            painter.setBrush(pal.raise());
            painter.drawRoundedRect(QRectF(at, QSizeF(26, 26)), 7, 7);
            const double side = Symbols::side(14);
            const QColor tint = names[i].startsWith("exclamationmark") ? pal.alert() : pal.text();
            // Half of the space left over goes on either side; a symbol 16 wide would sit 5 points
            // in from the tile's edge.
            Symbols::paint(painter, names[i].toStdString(),
                           QRectF(at + QPointF((26 - side) / 2, (26 - side) / 2), QSizeF(side, side)), tint);
            // The tile was drawn with no pen, and text drawn that way would not show.
            painter.setPen(pal.meta());
            painter.setFont(Font::system(Metrics::caption));
            painter.drawText(at + QPointF(32, 17), names[i]);
        }
        painter.end();
        save(image, QStringLiteral("symbols-") + scheme.name);
    }
}

TEST(Snapshots, Mark) {
    for (const Scheme& scheme : schemes) {
        const Palette& pal = *scheme.pal;
        QImage image = canvas({440, 80}, pal);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        caption(painter, pal, {12, 16},
                "mark 18×16, 36×32; tray icons: none, 3, 128 waiting, attention, paused");
        painter.fillPath(MenuBarMark::path(QRectF(12, 30, 18, 16)), pal.text());
        painter.fillPath(MenuBarMark::path(QRectF(44, 30, 36, 32)), pal.text());
        // Listed in the order the caption names them, so a change to one needs the same change to
        // the other.
        const struct {
            const char* symbol;
            int count;
        } icons[] = {{"", 0}, {"", 3}, {"", 128}, {"exclamationmark.triangle", 2}, {"pause.circle.fill", 0}};
        double x = 96;
        for (const auto& icon : icons) {
            const QImage drawn = MenuBarMark::icon({.symbol = icon.symbol,
                                                    .count = icon.count,
                                                    .color = pal.text(),
                                                    .side = 32,
                                                    .devicePixelRatio = ratio});
            painter.drawImage(QPointF(x, 30), drawn);
            // Icons with a side of 32 set 44 apart leave 12 points between them; the fifth starts
            // at 96 + 4 × 44 = 272.
            x += 44;
        }
        painter.end();
        save(image, QStringLiteral("mark-") + scheme.name);
    }
}

TEST(Snapshots, Cards) {
    for (const Scheme& scheme : schemes) {
        const Palette& pal = *scheme.pal;
        // Card::paint takes the colour scheme apart from the palette, so the two have to be kept
        // in step here.
        const ColorScheme colorScheme = scheme.pal == &Palette::dark ? ColorScheme::dark : ColorScheme::light;
        // Under the cards lies a mid grey, as a desktop would, so both schemes' shadows can be seen.
        QImage image = canvas({420, 250}, pal);
        // Covers the surface that canvas has just filled in.
        image.fill(QColor(128, 128, 128));
        QPainter painter(&image);
        // Cards go first, since the words and the flap text painted later lie on top of them.
        Card::paint(painter, {QRectF(30, 20, 360, 64), Card::offer, &pal, colorScheme, true});
        Card::paint(painter, {QRectF(30, 120, 350, 38), Card::banner, &pal, colorScheme, true});
        Card::paint(painter, {QRectF(30, 190, 176, 30), Card::pill, &pal, colorScheme, false});
        FlapText learned(
            "LEARNED",
            {.width = 7, .size = 11, .color = pal.amber(), .alignment = FlapText::Alignment::leading});
        drawWidget(painter, learned, {44, 131});
        painter.setPen(pal.text());
        painter.setFont(Font::system(Metrics::body, QFont::Medium));
        // Starts 10 points after the flap text, whose width comes from its hint, so the two don't
        // run into each other when the font changes.
        painter.drawText(QPointF(44 + learned.sizeHint().width() + 10, 144),
                         "PDF from bank.example → Finance");
        painter.setPen(pal.meta());
        painter.setFont(Font::system(12.5, QFont::Medium));
        // The same rectangle as the pill above, which is what centres the words in it; move both
        // together.
        painter.drawText(QRectF(30, 190, 176, 30), Qt::AlignCenter, "+1 more on the board");
        painter.end();
        save(image, QStringLiteral("cards-") + scheme.name);
    }
}

} // namespace
} // namespace lumaro
