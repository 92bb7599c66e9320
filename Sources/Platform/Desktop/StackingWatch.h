#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>
#include <memory>

namespace lumaro::desktop {

// Calls back whenever the window manager restacks its windows or gives another one the keyboard
// (the root window's _NET_CLIENT_LIST_STACKING or _NET_ACTIVE_WINDOW changes). The panels float
// outside the window manager's layers, so a window it raises afterwards (a full-screen window taking
// the keyboard, say) would cover them until they are raised again. Nothing happens off X11.
class StackingWatch final : public QAbstractNativeEventFilter {
public:
    explicit StackingWatch(std::function<void()> restacked);
    ~StackingWatch() override;
    StackingWatch(const StackingWatch&) = delete;
    StackingWatch& operator=(const StackingWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void()> restacked_;
    std::uint32_t root_ = 0;
    std::uint32_t stacking_ = 0;
    std::uint32_t active_ = 0;
    bool installed_ = false;
};

} // namespace lumaro::desktop
