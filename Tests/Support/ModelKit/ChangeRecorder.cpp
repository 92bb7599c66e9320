/*
 * Hooks onto an object's change signals at run time through Qt's meta-object system, without a
 * declared slot for each. The constructor gives every matching signal a slot number, and the
 * metacall override turns that number back into a property name when the signal fires.
 */
#include "Support/ModelKit/ChangeRecorder.h"

#include <QMetaMethod>
#include <gtest/gtest.h>

namespace lumaro::test {

namespace {

constexpr std::string_view kSuffix = "Changed";

} // namespace

// Starting past QObject's own methods leaves out objectNameChanged, which has the suffix but
// carries a string.
ChangeRecorder::ChangeRecorder(QObject& source) {
    const QMetaObject* meta = source.metaObject();
    const int base = QObject::staticMetaObject.methodCount();
    for (int i = base; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal) continue;
        const std::string name = method.name().toStdString();
        if (!name.ends_with(kSuffix)) continue;
        EXPECT_EQ(method.parameterCount(), 1) << name << " carries no animation";
        EXPECT_EQ(method.parameterMetaType(0), QMetaType::fromType<Animation>()) << name;
        // A slot number of our own past QObject's, answered in qt_metacall below.
        const int slot = QObject::staticMetaObject.methodCount() + static_cast<int>(names_.size());
        // The position in this list is the slot's number, so "titleChanged" connected first is
        // stored as "title" at 0.
        names_.push_back(name.substr(0, name.size() - kSuffix.size()));
        QMetaObject::connect(&source, i, this, slot, Qt::DirectConnection);
    }
}

// The base call subtracts QObject's method count, leaving an index into `names_`. arguments[0] is
// reserved for a return value, so the animation is at 1; it is copied because the pointer is good
// only during the emit.
int ChangeRecorder::qt_metacall(QMetaObject::Call call, int id, void** arguments) {
    id = QObject::qt_metacall(call, id, arguments);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod) return id;
    if (id < static_cast<int>(names_.size())) {
        changes_.push_back(
            {names_[static_cast<std::size_t>(id)], *static_cast<const Animation*>(arguments[1])});
    }
    return -1;
}

std::vector<std::string> ChangeRecorder::properties() const {
    std::vector<std::string> names;
    for (const Change& change : changes_)
        names.push_back(change.property);
    return names;
}

std::vector<ChangeRecorder::Change> ChangeRecorder::of(const std::string& property) const {
    std::vector<Change> found;
    for (const Change& change : changes_) {
        if (change.property == property) found.push_back(change);
    }
    return found;
}

} // namespace lumaro::test
