#pragma once

#include "LumaroUI/Look/Appearance.h"

#include <QMargins>
#include <QWidget>

namespace lumaro {

class FlapText;

// The learned banner above the tags: "LEARNED" in split-flap cells and the route just learned, on a
// capsule. As wide as its text, never wider than the column; a longer text is cut in the middle.
class LearnedTag final : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumWidth = 360;

    LearnedTag(const QString& text, const Appearance& appearance, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setAppearance(const Appearance& appearance);
    // Left out where nothing composites the panel with the desktop.
    void setShadow(bool shadow);

    [[nodiscard]] QString shownText() const { return shown_; }
    [[nodiscard]] FlapText* word() const { return word_; }
    // The capsule's size, and the room around it its shadow takes; the widget covers both.
    [[nodiscard]] QSize contentSize() const;
    [[nodiscard]] QMargins outset() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QString text_;
    QString shown_;
    Appearance appearance_;
    bool shadow_ = true;
    FlapText* word_ = nullptr;
};

} // namespace lumaro
