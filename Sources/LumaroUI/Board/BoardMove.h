#pragma once

#include <QPointF>
#include <optional>

namespace lumaro {

// What the board reports while its tab or header is dragged; the host reads the pointer itself.
enum class BoardMove { changed, ended };

// Tells a drag of the board from a click: the drag begins once the pointer has gone 3 points from
// where it was pressed, then every move is a change and the release ends it. Positions are global, so
// a board window that moves under the pointer does not feed back into the distance.
class MoveGesture final {
public:
    static constexpr double minimumDistance = 3;

    void press(QPointF global);
    [[nodiscard]] std::optional<BoardMove> move(QPointF global);
    // Ends a drag; answers nothing when the press never became one, which makes it a click.
    [[nodiscard]] std::optional<BoardMove> release();

    [[nodiscard]] bool dragging() const { return dragging_; }

private:
    std::optional<QPointF> pressedAt_;
    bool dragging_ = false;
};

} // namespace lumaro
