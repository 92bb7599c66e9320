#pragma once

#include "LumaroUI/Board/BoardRow.h"
#include "LumaroUI/Look/Palette.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace lumaro {

// The board's small parts, shared by its tabs and its footer: labels, the column header, a group's
// header, the empty board, the primary button and the search field.

// A label of the board: plain text in one font and tone.
[[nodiscard]] QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color,
                                 QWidget* parent);

// The column labels above a list, on the rows' grid, with a hairline under them.
class Columns final : public QWidget {
    Q_OBJECT

public:
    // Exactly four labels: file, gate, status and time columns.
    Columns(QStringList labels, const Palette& pal, QWidget* parent = nullptr);

    void setPal(const Palette& pal);
    [[nodiscard]] const QStringList& labels() const { return labels_; }
    // Room kept on the right for the list's scroll bar, so the labels sit over their columns.
    void setTrailingInset(int inset);
    // The label columns, in the header's coordinates.
    [[nodiscard]] RowGrid grid() const;

    static constexpr double bottomMargin = 9;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList labels_;
    Palette pal_;
    int trailingInset_ = 0;
};

// The header of one group of waiting files: its gate and, beside it, why files go there.
namespace GroupHeader {
[[nodiscard]] double height();
void paint(QPainter& painter, const QRectF& rect, const QString& title, const std::optional<QString>& reason,
           const Palette& pal);
} // namespace GroupHeader

// What a list shows instead of rows when it has none: a title, a sentence and what the list adds.
class EmptyBoard final : public QWidget {
    Q_OBJECT

public:
    EmptyBoard(const QString& title, const QString& message, const Palette& pal, QWidget* extra = nullptr,
               QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& message);
    // Replaces what sits under the message (nothing when null); the board owns the new one.
    void setExtra(QWidget* extra);
    void setPal(const Palette& pal);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString message() const;
    [[nodiscard]] QWidget* extra() const { return extra_; }

    static constexpr int messageWidth = 420;
    static constexpr int bottomMargin = 30;

private:
    void applyPal();
    void fitMessage();

    Palette pal_;
    QLabel* title_;
    QLabel* message_;
    QVBoxLayout* layout_;
    QWidget* extra_ = nullptr;
};

// The board's main command: an amber title, with a Return hint when Return triggers it.
class PrimaryButton final : public QAbstractButton {
    Q_OBJECT

public:
    PrimaryButton(const QString& title, const Palette& pal, bool bindsReturn, std::function<void()> action,
                  QWidget* parent = nullptr);

    void setPal(const Palette& pal);
    [[nodiscard]] bool bindsReturn() const { return bindsReturn_; }
    [[nodiscard]] const QString& title() const { return title_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QSizeF hintSize() const;

    QString title_;
    Palette pal_;
    bool bindsReturn_;
    std::function<void()> action_;
};

// The search field of the history tab. It owns no text: every keystroke is reported through
// `edited`, and the owner of the text sets it back with setText.
class SearchField final : public QWidget {
    Q_OBJECT

public:
    explicit SearchField(const Palette& pal, QWidget* parent = nullptr);

    static constexpr int fieldWidth = 300;
    static constexpr int fieldHeight = 30;
    static inline const QString placeholder = QStringLiteral("Search files and screenshot text");

    void setText(const QString& text); // no `edited`
    [[nodiscard]] QString text() const;
    void setPal(const Palette& pal);
    // Drawn as a still text instead of an editable field (snapshots).
    void setStatic(bool flat);
    [[nodiscard]] bool isStatic() const { return flat_; }
    [[nodiscard]] QLineEdit* editor() const { return edit_; }

    [[nodiscard]] QSize sizeHint() const override { return {fieldWidth, fieldHeight}; }

Q_SIGNALS:
    void edited(const QString& text);
    // Escape in an empty field: the board's cancel takes it from there.
    void escaped();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyPal();

    Palette pal_;
    QLineEdit* edit_;
    bool flat_ = false;
};

} // namespace lumaro
