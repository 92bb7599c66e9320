#pragma once

#include "LumaroUI/Look/Appearance.h"
#include "LumaroUI/Look/Card.h"
#include "LumaroUI/Look/Palette.h"

#include <QMargins>
#include <QWidget>

class QPainter;

namespace lumaro {

class FlapText;

// A card of the corner column that is not a file's tag (the learned banner, the offer of automatic
// mode): a word in split-flap cells at its top left, drawn on its card shape, with room around it for
// the shadow.
class CornerCard : public QWidget {
    Q_OBJECT

public:
    virtual void setAppearance(const Appearance& appearance);
    // Left out where nothing composites the panel with the desktop.
    void setShadow(bool shadow);

    [[nodiscard]] FlapText* word() const { return word_; }
    // The card's size, and the room around it its shadow takes; the widget covers both.
    [[nodiscard]] virtual QSize contentSize() const = 0;
    [[nodiscard]] QMargins outset() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    struct Word {
        QString text;
        int cells = 0;
    };

    CornerCard(const Word& word, const Card::Shape& shape, const Appearance& appearance, QWidget* parent);

    // Places the children and what is drawn for the card's size and texts.
    virtual void relayout() = 0;
    // Draws the card under its content and answers the card's rectangle.
    QRectF paintCard(QPainter& painter) const;
    [[nodiscard]] const Palette& pal() const { return Palette::of(appearance_.scheme); }

    void resizeEvent(QResizeEvent* event) override;

private:
    Card::Shape shape_;
    Appearance appearance_;
    bool shadow_ = true;
    FlapText* word_;
};

} // namespace lumaro
