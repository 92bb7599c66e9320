#pragma once

#include "LumaroUI/Look/HoverButton.h"

#include <QColor>

namespace lumaro {

// A word alone as a button: no bezel and no background, drawn in one tone, the whole padded
// rectangle clickable.
class TextButton final : public HoverButton {
    Q_OBJECT

public:
    // `padding` is added on each side of the title; `minimumHeight` keeps a small word easy to hit.
    TextButton(const QString& title, const QFont& font, const QColor& color, QSize padding,
               int minimumHeight = 0, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    [[nodiscard]] QColor color() const { return color_; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    QSize padding_;
    int minimumHeight_;
};

} // namespace lumaro
