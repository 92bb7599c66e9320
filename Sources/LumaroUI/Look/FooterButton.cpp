/*
 * Draws a text button whose size follows its title, with the hover background beneath the word,
 * and runs the given action on each click.
 */
#include "LumaroUI/Look/FooterButton.h"

#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/HoverBackground.h"
#include "LumaroUI/Look/Metrics.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace lumaro {

FooterButton::FooterButton(const QString& title, const Palette& pal, const QColor& color,
                           std::function<void()> action, QWidget* parent)
    : HoverButton(parent), title_(title), pal_(pal), color_(color), action_(std::move(action)) {
    // Kept out of setText, which would read an "&" as a keyboard mnemonic.
    setFont(Font::system(Metrics::body, QFont::Medium));
    // Set by hand because the button's own text stays empty, which would leave accessibility
    // without a name.
    setAccessibleName(title);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // An empty action is allowed; the click then does nothing.
        if (action_) {
            action_();
        }
    });
}

void FooterButton::setPalette(const Palette& pal) {
    // The word's colour is kept apart from the palette, so a change of scheme needs setColor as
    // well.
    pal_ = pal;
    update();
}

void FooterButton::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize FooterButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up so the title is not cut: 41.3 wide becomes 42, plus 20 of padding, 62.
    return {int(std::ceil(metrics.horizontalAdvance(title_))) + 2 * paddingX,
            int(std::ceil(metrics.height())) + 2 * paddingY};
}

void FooterButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintHoverBackground(painter, QRectF(rect()), pal_.hover(), isHovered(), Metrics::radiusControl);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color_);
    painter.setFont(font());
    painter.drawText(QRectF(rect()).adjusted(paddingX, paddingY, -paddingX, -paddingY),
                     Qt::AlignCenter | Qt::TextSingleLine, title_);
}

} // namespace lumaro
