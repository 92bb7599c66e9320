#pragma once

#include "LumaroUI/Tags/CornerCard.h"

namespace lumaro {

// The learned banner above the tags: "LEARNED" in split-flap cells and the route just learned, on a
// capsule. As wide as its text, never wider than the column; a longer text is cut in the middle.
class LearnedTag final : public CornerCard {
    Q_OBJECT

public:
    static constexpr int maximumWidth = 360;

    LearnedTag(const QString& text, const Appearance& appearance, QWidget* parent = nullptr);

    void setText(const QString& text);

    [[nodiscard]] QString shownText() const { return shown_; }
    [[nodiscard]] QSize contentSize() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout() override;

    QString text_;
    QString shown_;
};

} // namespace lumaro
