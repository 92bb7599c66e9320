#pragma once

#include <QWidget>
#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QStackedLayout;

namespace lumaro {

// A small window showing one file: a picture scaled to fit, the start of a text, or the file's name,
// size and kind.
class PreviewWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxWidth = 640;
    static constexpr int maxHeight = 480;

    explicit PreviewWindow(QWidget* parent = nullptr);

    // Answers false when the file cannot be shown (gone, not a regular file).
    bool showFile(const std::string& path);

Q_SIGNALS:
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QStackedLayout* stack_;
    QLabel* image_;
    QPlainTextEdit* text_;
    QLabel* facts_;
};

} // namespace lumaro
