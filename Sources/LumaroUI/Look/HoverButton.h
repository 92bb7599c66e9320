#pragma once

#include <QAbstractButton>

namespace lumaro {

// A button that knows whether the pointer is over it, for backgrounds that show and go at once (no
// fade) as the pointer enters and leaves.
class HoverButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit HoverButton(QWidget* parent = nullptr);

    [[nodiscard]] bool isHovered() const { return hover_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hover_ = false;
};

} // namespace lumaro
