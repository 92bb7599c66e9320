#pragma once

#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Records/MoveRecord.h"
#include "LumaroUI/Board/BoardList.h"
#include "LumaroUI/Look/Palette.h"

#include <functional>
#include <vector>

namespace lumaro {

class AppModel;

// The history tab: every move, newest first, narrowed by the model's search text.
class DepartedList final : public ListFrame {
    Q_OBJECT

public:
    // `now` gives the current time for the rows' ages (the model's clock).
    DepartedList(AppModel& model, std::function<Date()> now, const Palette& pal, QWidget* parent = nullptr);

    static inline const QString nothingMovedTitle = QStringLiteral("NOTHING MOVED YET");
    static inline const QString noMatchTitle = QStringLiteral("NO MATCH");

private:
    void refresh();

    AppModel& model_;
    class Items;
    Items* items_;
};

} // namespace lumaro
