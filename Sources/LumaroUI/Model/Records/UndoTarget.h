#pragma once

#include "LumaroCore/Common/Uuid.h"

#include <cstdint>
#include <functional>

namespace lumaro {

// What the Undo button of the current notice undoes: one history record, or every record of a batch.
struct UndoTarget {
    enum class Case : std::uint8_t { record, batch };

    Case which = Case::record;
    Uuid id;

    [[nodiscard]] static UndoTarget record(Uuid id) { return {Case::record, id}; }
    [[nodiscard]] static UndoTarget batch(Uuid id) { return {Case::batch, id}; }

    bool operator==(const UndoTarget&) const = default;
};

} // namespace lumaro

template <>
struct std::hash<lumaro::UndoTarget> {
    size_t operator()(const lumaro::UndoTarget& target) const noexcept {
        return std::hash<lumaro::Uuid>{}(target.id) * 2 + static_cast<size_t>(target.which);
    }
};
