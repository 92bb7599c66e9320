#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace lumaro {

// Hands work from any thread to the thread of its owner with a queued call. Once the owner closes it
// (in its destructor), whatever is still on its way is dropped instead of reaching an object that is
// gone.
class Mailbox final : public std::enable_shared_from_this<Mailbox> {
public:
    [[nodiscard]] static std::shared_ptr<Mailbox> make(QObject* owner);

    // Any thread. Answers false when the mailbox is closed and the work was dropped.
    bool post(std::function<void()> work);
    // The owner's thread.
    void close();

private:
    explicit Mailbox(QObject* owner) : owner_(owner) {}
    [[nodiscard]] bool open() const;

    mutable std::mutex mutex_;
    QObject* owner_;
};

} // namespace lumaro
