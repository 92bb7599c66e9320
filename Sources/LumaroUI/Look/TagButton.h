#pragma once

#include "LumaroUI/Look/HoverButton.h"
#include "LumaroUI/Look/Palette.h"

namespace lumaro {

// The tag's primary button: its label alone at rest, a soft amber rounded background under the
// pointer, a deeper one while pressed.
class TagButton final : public HoverButton {
    Q_OBJECT

public:
    explicit TagButton(const Palette& pal, QWidget* parent = nullptr);

    // The label shown inside the button's padding (a split-flap word or a percentage); the button
    // takes ownership. The whole padded rectangle takes the clicks.
    void setLabel(QWidget* label);
    [[nodiscard]] QWidget* label() const { return label_; }

    void setPalette(const Palette& pal);

    // The pressed fill: amberSoft deepened while down, all but invisible (yet drawn) at rest.
    [[nodiscard]] static QColor pressedColor(const Palette& pal, bool pressed);

    static constexpr int paddingX = 6;
    static constexpr int paddingY = 8;
    static constexpr double radius = 8;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Palette pal_;
    QWidget* label_ = nullptr;
};

} // namespace lumaro
