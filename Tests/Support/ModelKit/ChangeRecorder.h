#pragma once

#include "LumaroUI/Model/Records/Animation.h"

#include <QObject>
#include <string>
#include <vector>

namespace lumaro::test {

// Records every change signal of an object ("…Changed(Animation)"), in the order they were emitted,
// with the animation each carried. Connects to all of them, so a property added later is recorded too.
class ChangeRecorder final : public QObject {
public:
    struct Change {
        std::string property; // the signal's name without "Changed"
        Animation animation;
        bool operator==(const Change&) const = default;
    };

    explicit ChangeRecorder(QObject& source);

    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override;

    [[nodiscard]] const std::vector<Change>& changes() const { return changes_; }
    // The properties in order of their signals.
    [[nodiscard]] std::vector<std::string> properties() const;
    // The changes of one property.
    [[nodiscard]] std::vector<Change> of(const std::string& property) const;
    void clear() { changes_.clear(); }

private:
    std::vector<std::string> names_; // by slot number
    std::vector<Change> changes_;
};

} // namespace lumaro::test
