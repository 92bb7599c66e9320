#include "Platform/Desktop/GlobalKeys.h"

#include "Platform/Desktop/KeyTable.h"
#include "Platform/Desktop/Xcb.h"

#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>
#include <xcb/xcb_keysyms.h>

namespace lumaro::desktop {
namespace {

constexpr std::uint8_t badAccess = 10;
constexpr std::uint32_t keysymNumLock = 0xff7f;
constexpr std::uint32_t keysymAltL = 0xffe9;
constexpr std::uint32_t keysymAltR = 0xffea;
constexpr std::uint32_t keysymSuperL = 0xffeb;
constexpr std::uint32_t keysymSuperR = 0xffec;
constexpr std::uint16_t keyboardModifiers = 0xff; // Shift, Lock, Control, Mod1 … Mod5; not the buttons

struct SymbolsDeleter {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};

struct ConnectionDeleter {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

} // namespace

// One passive grab as the server holds it: a key code and the exact modifier state.
using KeyGrab = std::pair<xcb_keycode_t, std::uint16_t>;

struct GlobalKeys::State {
    std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection;
    xcb_window_t root = XCB_WINDOW_NONE;
    std::unique_ptr<xcb_key_symbols_t, SymbolsDeleter> symbols;
    std::unique_ptr<QSocketNotifier> notifier;
    std::uint16_t altMask = XCB_MOD_MASK_1;
    std::uint16_t superMask = XCB_MOD_MASK_4;
    std::uint16_t numLockMask = XCB_MOD_MASK_2;
    bool suspended = false;
    bool readPending = false;
    std::uint64_t nextID = 1;

    struct Entry {
        std::uint64_t id = 0;
        std::optional<XKeyCombination> combination;
        std::function<void()> action;
        GrabStatus status = GrabStatus::taken;
        std::vector<xcb_keycode_t> keycodes;
        std::uint16_t mask = 0;
        bool active = false;       // our grabs are on the server now
        std::vector<KeyGrab> held; // which ones, as made
        std::vector<KeyGrab> tried; // those last asked for, granted or not
        bool pressed = false;
        bool released = false;
        xcb_timestamp_t releaseTime = 0;
    };
    std::vector<Entry> entries;

    [[nodiscard]] bool alive() const { return connection && xcb_connection_has_error(connection.get()) == 0; }

    // Alt, Super and Num Lock sit on whichever modifier bits the server's mapping gives them.
    void readModifierMapping() {
        auto* c = connection.get();
        const xcb::Reply<xcb_get_modifier_mapping_reply_t> reply{
            xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr)};
        if (!reply) {
            return;
        }
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 3; modifier < 8; ++modifier) { // Mod1 … Mod5
            const auto bit = static_cast<std::uint16_t>(1U << modifier);
            for (int k = 0; k < perModifier; ++k) {
                const xcb_keycode_t code = codes[modifier * perModifier + k];
                if (code == 0) {
                    continue;
                }
                for (int column = 0; column < 2; ++column) {
                    const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols.get(), code, column);
                    if (sym == keysymAltL || sym == keysymAltR) {
                        altMask = bit;
                    } else if (sym == keysymSuperL || sym == keysymSuperR) {
                        superMask = bit;
                    } else if (sym == keysymNumLock) {
                        numLockMask = bit;
                    }
                }
            }
        }
    }

    [[nodiscard]] std::uint16_t maskOf(unsigned modifiers) const {
        std::uint16_t mask = 0;
        if ((modifiers & xShift) != 0) {
            mask |= XCB_MOD_MASK_SHIFT;
        }
        if ((modifiers & xControl) != 0) {
            mask |= XCB_MOD_MASK_CONTROL;
        }
        if ((modifiers & xAlt) != 0) {
            mask |= altMask;
        }
        if ((modifiers & xSuper) != 0) {
            mask |= superMask;
        }
        return mask;
    }

    // The same combination with Caps Lock and Num Lock in each state.
    [[nodiscard]] std::vector<std::uint16_t> lockVariants(std::uint16_t mask) const {
        std::vector<std::uint16_t> out;
        for (const std::uint16_t locks : {std::uint16_t{0}, std::uint16_t{XCB_MOD_MASK_LOCK}, numLockMask,
                                          static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLockMask)}) {
            const auto variant = static_cast<std::uint16_t>(mask | locks);
            if (std::find(out.begin(), out.end(), variant) == out.end()) {
                out.push_back(variant);
            }
        }
        return out;
    }

    [[nodiscard]] std::uint16_t stripLocks(std::uint16_t state) const {
        return static_cast<std::uint16_t>(state & keyboardModifiers & ~(XCB_MOD_MASK_LOCK | numLockMask));
    }

    void resolve(Entry& entry) const {
        entry.keycodes.clear();
        if (!entry.combination) {
            return;
        }
        entry.mask = maskOf(entry.combination->modifiers);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols.get(), entry.combination->keysym);
        for (xcb_keycode_t* code = codes; code != nullptr && *code != XCB_NO_SYMBOL; ++code) {
            if (std::find(entry.keycodes.begin(), entry.keycodes.end(), *code) == entry.keycodes.end()) {
                entry.keycodes.push_back(*code);
            }
        }
        std::free(codes);
    }

    // Every key code of the entry in every lock state.
    [[nodiscard]] std::vector<KeyGrab> wanted(const Entry& entry) const {
        std::vector<KeyGrab> out;
        for (const xcb_keycode_t code : entry.keycodes) {
            for (const std::uint16_t variant : lockVariants(entry.mask)) {
                out.emplace_back(code, variant);
            }
        }
        return out;
    }

    [[nodiscard]] bool overlapsOtherActive(const Entry& entry) const {
        const std::vector<KeyGrab> grabs = wanted(entry);
        return std::any_of(entries.begin(), entries.end(), [&](const Entry& other) {
            return other.id != entry.id && other.active &&
                   std::any_of(grabs.begin(), grabs.end(), [&](const KeyGrab& grab) {
                       return std::find(other.held.begin(), other.held.end(), grab) != other.held.end();
                   });
        });
    }

    void ungrab(Entry& entry) {
        if (entry.active && alive()) {
            for (const auto& [code, modifiers] : entry.held) {
                xcb_ungrab_key(connection.get(), code, root, modifiers);
            }
            // A round trip, so the combination is free for others by the time this returns.
            const xcb::Reply<xcb_get_input_focus_reply_t> sync{
                xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr)};
        }
        entry.active = false;
        entry.held.clear();
        entry.pressed = false;
        entry.released = false;
    }

    // Grabs every key code of the entry in every lock state; all of them, or none when any is
    // refused, so a half-grabbed combination never steals the key from its owner.
    void grab(Entry& entry) {
        if (!alive()) {
            entry.status = GrabStatus::noDisplay;
            return;
        }
        if (!entry.combination) {
            entry.status = GrabStatus::unknownKey;
            return;
        }
        if (entry.keycodes.empty()) {
            // The keyboard has no key for this symbol: nobody can press it, so nobody holds it.
            entry.status = GrabStatus::unknownKey;
            return;
        }
        if (overlapsOtherActive(entry)) {
            entry.status = GrabStatus::taken;
            return;
        }
        std::vector<xcb_void_cookie_t> cookies;
        entry.held = wanted(entry);
        entry.tried = entry.held;
        for (const auto& [code, modifiers] : entry.held) {
            cookies.push_back(xcb_grab_key_checked(connection.get(), 1, root, modifiers, code,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
        bool refused = false;
        for (const auto cookie : cookies) {
            const xcb::Reply<xcb_generic_error_t> error{xcb_request_check(connection.get(), cookie)};
            if (error) {
                refused = true;
            }
        }
        entry.active = true;
        if (refused) {
            ungrab(entry);
            entry.status = alive() ? GrabStatus::taken : GrabStatus::noDisplay;
            return;
        }
        entry.status = GrabStatus::registered;
    }

    // After the keyboard mapping changed: combinations whose keys moved are grabbed again, the others
    // keep their grabs. The server reports a change each time typing moves to another keyboard,
    // mostly changing nothing, and a press made while a grab is being replaced would be lost. A
    // combination another program holds is not asked for again on the same keys: that program
    // regrabs its keys after the same change, and a try in between would take the key from it.
    // Answers whether a status changed.
    bool remap() {
        readModifierMapping();
        std::vector<Entry*> moved;
        for (auto& entry : entries) {
            resolve(entry);
            if (wanted(entry) != (entry.active ? entry.held : entry.tried)) {
                moved.push_back(&entry);
            }
        }
        for (Entry* entry : moved) {
            ungrab(*entry);
        }
        bool changed = false;
        for (Entry* entry : moved) {
            const auto before = entry->status;
            grab(*entry);
            changed = changed || entry->status != before;
        }
        return changed;
    }

    Entry* find(std::uint64_t id) {
        const auto it =
            std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; });
        return it == entries.end() ? nullptr : &*it;
    }
};

std::unique_ptr<GlobalKeys> GlobalKeys::open(const std::string& display) {
    auto state = std::make_unique<State>();
    int screen = 0;
    state->connection.reset(xcb_connect(display.empty() ? nullptr : display.c_str(), &screen));
    if (!state->alive()) {
        return nullptr;
    }
    state->root = xcb::rootWindow(state->connection.get(), screen);
    state->symbols.reset(xcb_key_symbols_alloc(state->connection.get()));
    if (state->root == XCB_WINDOW_NONE || !state->symbols) {
        return nullptr;
    }
    state->readModifierMapping();
    return std::unique_ptr<GlobalKeys>(new GlobalKeys(std::move(state)));
}

GlobalKeys::GlobalKeys(std::unique_ptr<State> state) : state_(std::move(state)) {
    state_->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(state_->connection.get()),
                                                         QSocketNotifier::Read);
    connect(state_->notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
}

GlobalKeys::~GlobalKeys() {
    for (auto& entry : state_->entries) {
        state_->ungrab(entry);
    }
}

std::unique_ptr<GlobalKeys::Grab> GlobalKeys::grab(std::uint32_t keyCode, std::uint32_t modifiers,
                                                   std::function<void()> action) {
    State::Entry entry;
    entry.id = state_->nextID++;
    entry.combination = translateShortcut(keyCode, modifiers);
    entry.action = std::move(action);
    state_->resolve(entry);
    state_->grab(entry);
    if (state_->suspended) {
        // Tried only to learn whether it is free; resume takes it for real.
        state_->ungrab(entry);
    }
    const auto id = entry.id;
    state_->entries.push_back(std::move(entry));
    scheduleRead();
    return std::unique_ptr<Grab>(new Grab(this, id));
}

void GlobalKeys::suspend() {
    if (state_->suspended) {
        return;
    }
    state_->suspended = true;
    for (auto& entry : state_->entries) {
        state_->ungrab(entry);
    }
}

void GlobalKeys::resume() {
    if (!state_->suspended) {
        return;
    }
    state_->suspended = false;
    // The keyboard mapping may have changed meanwhile.
    state_->readModifierMapping();
    bool changed = false;
    for (auto& entry : state_->entries) {
        const auto before = entry.status;
        state_->resolve(entry);
        state_->grab(entry);
        changed = changed || entry.status != before;
    }
    scheduleRead();
    if (changed) {
        emit statusChanged();
    }
}

bool GlobalKeys::isSuspended() const {
    return state_->suspended;
}

GrabStatus GlobalKeys::statusOf(std::uint64_t id) const {
    const auto* entry = state_->find(id);
    if (entry == nullptr || !state_->alive()) {
        return GrabStatus::noDisplay;
    }
    return entry->status;
}

void GlobalKeys::release(std::uint64_t id) {
    auto& entries = state_->entries;
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == id; });
    if (it != entries.end()) {
        state_->ungrab(*it);
        entries.erase(it);
    }
}

// Waiting for a reply can pull events into xcb's queue without the socket becoming readable again.
void GlobalKeys::scheduleRead() {
    if (state_->readPending) {
        return;
    }
    state_->readPending = true;
    QMetaObject::invokeMethod(
        this, [this] { readEvents(); }, Qt::QueuedConnection);
}

void GlobalKeys::readEvents() {
    state_->readPending = false;
    if (!state_->alive()) {
        state_->notifier->setEnabled(false);
        return;
    }
    std::vector<std::uint64_t> fire;
    bool remapped = false;
    while (true) {
        const xcb::Reply<xcb_generic_event_t> event{xcb_poll_for_event(state_->connection.get())};
        if (!event) {
            break;
        }
        const auto type = static_cast<std::uint8_t>(event->response_type & ~0x80);
        if (type == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
            const auto mods = state_->stripLocks(press->state);
            for (auto& entry : state_->entries) {
                if (!entry.active || entry.mask != mods ||
                    std::find(entry.keycodes.begin(), entry.keycodes.end(), press->detail) ==
                        entry.keycodes.end()) {
                    continue;
                }
                // A held key repeats either as presses alone or as a release and a press within
                // the same moment; neither is a new press.
                const bool repeat = entry.pressed || (entry.released && press->time - entry.releaseTime < 2);
                entry.pressed = true;
                entry.released = false;
                if (!repeat) {
                    fire.push_back(entry.id);
                }
            }
        } else if (type == XCB_KEY_RELEASE) {
            const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event.get());
            for (auto& entry : state_->entries) {
                if (entry.pressed && std::find(entry.keycodes.begin(), entry.keycodes.end(),
                                               release->detail) != entry.keycodes.end()) {
                    entry.pressed = false;
                    entry.released = true;
                    entry.releaseTime = release->time;
                }
            }
        } else if (type == XCB_MAPPING_NOTIFY) {
            auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event.get());
            if (mapping->request != XCB_MAPPING_POINTER) {
                xcb_refresh_keyboard_mapping(state_->symbols.get(), mapping);
                remapped = true;
            }
        }
    }
    if (remapped && !state_->suspended) {
        const bool changed = state_->remap();
        // Its replies may have brought in events the socket no longer announces.
        scheduleRead();
        if (changed) {
            emit statusChanged();
        }
    }
    // An action may release grabs, or this object; look each one up again.
    const QPointer<GlobalKeys> self(this);
    for (const auto id : fire) {
        if (!self) {
            return;
        }
        const auto* entry = state_->find(id);
        if (entry != nullptr && entry->action) {
            const auto action = entry->action;
            action();
        }
    }
}

GlobalKeys::Grab::~Grab() {
    if (owner_) {
        owner_->release(id_);
    }
}

GrabStatus GlobalKeys::Grab::status() const {
    return owner_ ? owner_->statusOf(id_) : GrabStatus::noDisplay;
}

} // namespace lumaro::desktop
