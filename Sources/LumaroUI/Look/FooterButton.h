#pragma once

#include "LumaroUI/Look/HoverButton.h"
#include "LumaroUI/Look/Palette.h"

#include <functional>

namespace lumaro {

// The look's plain text button: a coloured word with a faint rounded background under the pointer.
// The title is drawn as plain text, never read as markup.
class FooterButton final : public HoverButton {
    Q_OBJECT

public:
    FooterButton(const QString& title, const Palette& pal, const QColor& color, std::function<void()> action,
                 QWidget* parent = nullptr);

    [[nodiscard]] const QString& title() const { return title_; }
    void setPalette(const Palette& pal);
    void setColor(const QColor& color);
    [[nodiscard]] QColor color() const { return color_; }

    static constexpr int paddingX = 10;
    static constexpr int paddingY = 6;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    Palette pal_;
    QColor color_;
    std::function<void()> action_;
};

} // namespace lumaro
