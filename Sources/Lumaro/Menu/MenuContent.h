#pragma once

#include "LumaroCore/Common/Uuid.h"
#include "LumaroCore/Records/KeyShortcut.h"

#include <QKeySequence>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

// What the tray menu shows, read from the model each time the menu is built.
struct MenuInput {
    struct RecentMove {
        Uuid id;
        std::string name;
        std::string gate;
        std::string to; // where the file was put
    };
    struct Folder {
        std::string path;
        bool paused = false;
    };

    QString status;
    bool inaccessible = false;
    std::int64_t movableCount = 0;
    std::int64_t olderCount = 0;
    std::optional<std::string> undoLastTitle;
    std::vector<RecentMove> recentMoves;
    bool isPaused = false;
    std::optional<KeyShortcut> pauseShortcut;
    std::vector<Folder> watched;
};

// What choosing an item does. The shell carries it out; the menu itself keeps nothing.
struct MenuAction {
    enum class Kind : std::uint8_t {
        none,
        showUnreadableFolder,
        openBoard,
        moveAll,
        reviewOlder,
        undoLast,
        undoRecord,   // record
        revealRecord, // path
        openArchive,
        resume,
        pauseForHour,
        pauseUntilMorning,
        pauseUntilResumed,
        setFolderPaused, // path, paused
        settings,
        help,
        feedback,
        copyDiagnostics,
        whatsNew,
        about,
        quit,
    };
    Kind kind = Kind::none;
    std::optional<Uuid> record;
    std::string path;
    bool paused = false;

    bool operator==(const MenuAction&) const = default;
};

struct MenuEntry {
    enum class Kind : std::uint8_t { line, item, check, separator, submenu };
    Kind kind = Kind::item;
    QString title; // as written; names in it are made plain when the menu is drawn
    QKeySequence shortcut;
    bool checked = false;
    MenuAction action;
    std::vector<MenuEntry> children;

    bool operator==(const MenuEntry&) const = default;
};

namespace MenuContent {

inline constexpr const char* recentMovesTitle = "Recent Moves";
inline constexpr const char* pauseFolderTitle = "Pause Folder";

// The whole tray menu, top to bottom.
[[nodiscard]] std::vector<MenuEntry> build(const MenuInput& input);

// The pause shortcut as a menu's key: "Space" or a one-character key name with its modifiers;
// nothing for longer key names.
[[nodiscard]] std::optional<QKeySequence> menuShortcut(const KeyShortcut& shortcut);

} // namespace MenuContent

} // namespace lumaro
