#pragma once

#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Records/MoveRecord.h"
#include "LumaroUI/Board/ListKit.h"
#include "LumaroUI/Look/Palette.h"

#include <QWidget>
#include <functional>
#include <vector>

class QStackedLayout;

namespace lumaro {

class AppModel;
class EmptyBoard;

// The history tab: every move, newest first, narrowed by the model's search text.
class DepartedList final : public QWidget {
    Q_OBJECT

public:
    // `now` gives the current time for the rows' ages (the model's clock).
    DepartedList(AppModel& model, std::function<Date()> now, const Palette& pal, QWidget* parent = nullptr);

    void setPal(const Palette& pal);
    // Grows to all its rows instead of scrolling (snapshots).
    void setStatic(bool flat);

    [[nodiscard]] BoardList* list() const { return list_; }
    [[nodiscard]] EmptyBoard* empty() const { return empty_; }
    [[nodiscard]] bool showsEmpty() const;
    [[nodiscard]] BoardListModel* items() const;

    static inline const QString nothingMovedTitle = QStringLiteral("NOTHING MOVED YET");
    static inline const QString noMatchTitle = QStringLiteral("NO MATCH");

    [[nodiscard]] QSize sizeHint() const override;

private:
    void refresh();

    AppModel& model_;
    class Items;
    Items* items_;
    Columns* columns_;
    BoardList* list_;
    EmptyBoard* empty_;
    QStackedLayout* stack_;
};

} // namespace lumaro
