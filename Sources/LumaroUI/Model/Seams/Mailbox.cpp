#include "LumaroUI/Model/Seams/Mailbox.h"

#include <QMetaObject>

namespace lumaro {

std::shared_ptr<Mailbox> Mailbox::make(QObject* owner) {
    return std::shared_ptr<Mailbox>(new Mailbox(owner));
}

bool Mailbox::post(std::function<void()> work) {
    // Posting under the lock: close() cannot finish, and the owner cannot go, while a call is queued.
    const std::lock_guard lock(mutex_);
    if (!owner_) return false;
    QMetaObject::invokeMethod(
        owner_,
        [self = shared_from_this(), work = std::move(work)] {
            if (self->open()) work();
        },
        Qt::QueuedConnection);
    return true;
}

void Mailbox::close() {
    const std::lock_guard lock(mutex_);
    owner_ = nullptr;
}

bool Mailbox::open() const {
    const std::lock_guard lock(mutex_);
    return owner_ != nullptr;
}

} // namespace lumaro
