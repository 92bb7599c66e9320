#pragma once

#include <QColor>
#include <QWidget>

namespace lumaro {

// A copy's percentage in place of the tag's action word: fixed-width digit cells so the number does
// not jitter as it counts, set at the trailing edge of a frame as wide as eight split-flap cells.
class PercentLabel final : public QWidget {
    Q_OBJECT

public:
    explicit PercentLabel(const QColor& color, QWidget* parent = nullptr);

    void setFraction(double fraction);
    void setColor(const QColor& color);
    [[nodiscard]] const QString& text() const { return text_; }

    static constexpr double size = 12;
    static constexpr double tracking = 0.7;
    // Eight split-flap cells of 12 points, so the word and the percentage take the same room.
    static constexpr double minimumWidth = 8 * size * 0.62;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] double cellWidth() const;

    QString text_;
    QColor color_;
};

} // namespace lumaro
