#pragma once

#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <vector>

class QRandomGenerator;

namespace lumaro {

// A short upper-case word in equal cells, like a station's split-flap board: when the word changes,
// the cells turn over through random letters and digits and come to rest one after another from the
// left.
class FlapText final : public QWidget {
    Q_OBJECT

public:
    enum class Alignment { leading, trailing };

    struct Style {
        int width = 0;    // cells; a longer text gets as many cells as it has characters
        double size = 12; // points
        QColor color;
        Alignment alignment = Alignment::trailing;
    };

    static constexpr int stepMs = 42;
    static constexpr int restingSteps = 3; // every cell turns for at least this many steps
    static constexpr QStringView pool = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

    FlapText(const QString& text, const Style& style, QWidget* parent = nullptr);

    // A new word turns the cells over, unless motion is reduced or the number of cells changes.
    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return text_; }

    void setColor(const QColor& color);
    void setReduceMotion(bool reduce) { reduceMotion_ = reduce; }
    // The random characters come from here (the global generator unless a test seeds its own).
    void setRandomSource(QRandomGenerator* random);

    [[nodiscard]] QString shown() const;
    [[nodiscard]] const std::vector<bool>& flipping() const { return flipping_; }
    [[nodiscard]] bool isTurning() const { return step_ >= 0; }
    [[nodiscard]] int cellCount() const { return int(shown_.size()); }
    [[nodiscard]] double cellWidth() const { return style_.size * 0.62; }
    // How much of the row the letters take, in the font drawn, from the left edge of the first
    // letter shown or coming to the row's far end; blank cells before it stay free. For trailing
    // alignment (the tags' words); a leading word takes the whole row.
    [[nodiscard]] double wordWidth() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    // "MOVING" reads "Moving": what accessibility hears, never the random cells.
    [[nodiscard]] static QString capitalised(const QString& text);

public Q_SLOTS:
    // The end of one step's pause: the next step, or rest on the word after the last. The timer calls
    // it every `stepMs`.
    void advance();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    [[nodiscard]] std::vector<QChar> padded(const QString& text) const;
    void flap(const QString& target);
    void turn();
    void rest();

    QString text_;
    Style style_;
    std::vector<QChar> shown_;
    std::vector<bool> flipping_;
    std::vector<QChar> target_;
    int step_ = -1; // the next step of a running turn, -1 at rest
    bool reduceMotion_ = false;
    QRandomGenerator* random_;
    QTimer timer_;
};

} // namespace lumaro
