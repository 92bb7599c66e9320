#include "LumaroUI/Model/AppModel.h"

namespace lumaro {

namespace {

constexpr Duration kNoticeLifetime = std::chrono::seconds(5);
constexpr Duration kNoticeWithUndoLifetime = std::chrono::seconds(9);

} // namespace

void AppModel::setNotice(std::optional<std::string> text, std::optional<UndoTarget> undo) {
    publish(notice_, std::move(text), &AppModel::noticeChanged, Animation::none());
    publish(noticeUndo_, undo, &AppModel::noticeUndoChanged, Animation::none());
}

void AppModel::say(std::string text, std::optional<UndoTarget> undo) {
    const Duration lifetime = undo ? kNoticeWithUndoLifetime : kNoticeLifetime;
    setNotice(std::move(text), undo);
    // Replacing the handle cancels the previous notice's timer: a notice is never cut short by an
    // older one's.
    noticeTask_ = ScheduledTask(scheduler_, scheduler_.after(lifetime, [this] {
        noticeTask_.release();
        setNotice(std::nullopt, std::nullopt);
    }));
}

} // namespace lumaro
