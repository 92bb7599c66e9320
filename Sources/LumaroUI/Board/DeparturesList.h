#pragma once

#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Records/LumaroState.h"
#include "LumaroUI/Board/BoardList.h"
#include "LumaroUI/Look/Palette.h"
#include "LumaroUI/Look/TurnRefresh.h"
#include "LumaroUI/Model/Records/Departure.h"

#include <functional>

namespace lumaro {

class AppModel;

// The waiting-files tab: the files that wait, copy or were just moved, in the model's groups, from
// which the user selects, moves, keeps and previews them.
class DeparturesList final : public ListFrame {
    Q_OBJECT

public:
    DeparturesList(AppModel& model, std::function<Date()> now, const Palette& pal, QWidget* parent = nullptr);

    void setPal(const Palette& pal) override;

    // The list position of a file's row, when listed.
    [[nodiscard]] std::optional<int> rowOf(std::uint64_t id) const;

    // The empty board's sentence, from the watched folders, the routes and the history.
    [[nodiscard]] static QString welcome(const LumaroState& state);
    // "Video", "Audio File", … as the second line names a file without a source site.
    [[nodiscard]] static QString kindWord(FileKind kind);

    static inline const QString allClearTitle = QStringLiteral("ALL CLEAR");

private:
    void refresh();
    void refreshMarks();
    // Brings the focused row into view when the focus moved to it.
    void revealFocused();

    AppModel& model_;
    class Items;
    Items* items_;
    std::optional<std::uint64_t> revealed_;
    TurnRefresh refresh_;
};

} // namespace lumaro
