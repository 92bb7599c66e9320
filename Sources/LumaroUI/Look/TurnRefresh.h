#pragma once

#include <QObject>
#include <QThread>
#include <QTimer>
#include <functional>
#include <utility>

namespace lumaro {

// A view's refresh run once at the end of the event loop's turn, however many changes of the model
// asked for it during that turn: thousands of files arriving together cost one pass, not one each.
// Outside a running loop (a test driving the model, the set-up before the loop starts) nothing would
// run it later, so it runs at once.
class TurnRefresh {
public:
    TurnRefresh(QObject* owner, std::function<void()> run) : owner_(owner), run_(std::move(run)) {}

    void request() {
        if (pending_) return;
        if (QThread::currentThread()->loopLevel() == 0) {
            run_();
            return;
        }
        pending_ = true;
        QTimer::singleShot(0, owner_, [this] { flush(); });
    }
    // Runs a refresh still waiting for the end of the turn now.
    void flush() {
        if (!std::exchange(pending_, false)) return;
        run_();
    }
    [[nodiscard]] bool isPending() const { return pending_; }

private:
    QObject* owner_;
    std::function<void()> run_;
    bool pending_ = false;
};

} // namespace lumaro
