/*
 * Turns a snapshot of the program's state into the tray menu as plain data, a tree of entries that
 * a caller can compare or draw. Entries are appended in display order, and those with nothing to
 * act on are left out rather than greyed. Each choosable entry carries an action naming what to
 * do, plus a record id or path where needed, so no model is touched here. The pause shortcut is
 * converted on the way, and shown on whichever entry currently pauses or resumes.
 */
#include "Lumaro/Menu/MenuContent.h"

#include "LumaroCore/Common/Wording.h"

namespace lumaro::MenuContent {

namespace {

MenuEntry separator() { return {.kind = MenuEntry::Kind::separator}; }

// Suits actions that need nothing but their kind. Entries whose action carries a record, path or
// paused state are written out in full in build().
MenuEntry item(QString title, MenuAction::Kind kind, QKeySequence shortcut = {}) {
    return {.kind = MenuEntry::Kind::item, .title = std::move(title), .shortcut = std::move(shortcut),
            .action = {.kind = kind}};
}

} // namespace

// Gives nullopt for a key a menu can't show, which build() turns into an entry without a key.
std::optional<QKeySequence> menuShortcut(const KeyShortcut& shortcut) {
    const QString name = QString::fromStdString(shortcut.key);
    int key = 0;
    if (name == QLatin1String("Space")) {
        key = Qt::Key_Space;
    } else if (name.size() == 1) {
        // Letting Qt parse the upper-case character maps "p" to Qt::Key_P; a character it can't
        // parse leaves 0, caught below.
        key = QKeySequence(name.toUpper())[0].key();
    } else {
        // An empty key name ends here too, as does a longer one such as "F5".
        return std::nullopt;
    }
    if (key == 0) return std::nullopt;
    Qt::KeyboardModifiers mods;
    if (shortcut.modifiers & KeyShortcut::control) mods |= Qt::ControlModifier;
    if (shortcut.modifiers & KeyShortcut::option) mods |= Qt::AltModifier;
    if (shortcut.modifiers & KeyShortcut::shift) mods |= Qt::ShiftModifier;
    if (shortcut.modifiers & KeyShortcut::command) mods |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(key)));
}

std::vector<MenuEntry> build(const MenuInput& input) {
    using K = MenuAction::Kind;
    std::vector<MenuEntry> menu;
    menu.push_back({.kind = MenuEntry::Kind::line, .title = input.status});
    if (input.inaccessible)
        menu.push_back(item(QString::fromUtf8(Wording::showInFileManager), K::showUnreadableFolder));
    // The separators are unconditional because each group keeps at least one fixed entry, so two
    // never meet even when the optional entries are absent.
    menu.push_back(separator());

    menu.push_back(item(QStringLiteral("Open Board"), K::openBoard,
                        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Space))));
    // A zero count drops the entry, so the menu never offers to move nothing.
    if (input.movableCount > 0) {
        menu.push_back(item(QStringLiteral("Move ") +
                                QString::fromStdString(Wording::counted(input.movableCount, "Suggested File",
                                                                        "Suggested Files")),
                            K::moveAll));
    }
    if (input.olderCount > 0) {
        menu.push_back(
            item(QString::fromStdString(Wording::reviewOlder(input.olderCount)) + QStringLiteral("…"),
                 K::reviewOlder));
    }
    menu.push_back(separator());

    if (input.undoLastTitle) menu.push_back(item(QString::fromStdString(*input.undoLastTitle), K::undoLast));
    if (!input.recentMoves.empty()) {
        MenuEntry recent{.kind = MenuEntry::Kind::submenu, .title = QString::fromLatin1(recentMovesTitle)};
        for (const auto& move : input.recentMoves) {
            // Each move is itself a submenu, so its two actions sit two levels below the top.
            // Their kind is not set because MenuEntry defaults to item.
            MenuEntry entry{.kind = MenuEntry::Kind::submenu,
                            .title = QString::fromStdString(move.name) + QStringLiteral(" → ") +
                                     QString::fromStdString(move.gate)};
            entry.children.push_back({.title = QString::fromUtf8(Wording::undoMove),
                                      .action = {.kind = K::undoRecord, .record = move.id}});
            entry.children.push_back({.title = QString::fromUtf8(Wording::showInFolder),
                                      .action = {.kind = K::revealRecord, .path = move.to}});
            recent.children.push_back(std::move(entry));
        }
        menu.push_back(std::move(recent));
    }
    menu.push_back(item(QStringLiteral("Open Archive Folder"), K::openArchive));
    menu.push_back(separator());

    // A missing shortcut and one menuShortcut() can't express both end as an empty sequence.
    const QKeySequence pauseKey =
        input.pauseShortcut ? menuShortcut(*input.pauseShortcut).value_or(QKeySequence()) : QKeySequence();
    if (input.isPaused) {
        menu.push_back(item(QStringLiteral("Resume"), K::resume, pauseKey));
    } else {
        MenuEntry pause{.kind = MenuEntry::Kind::submenu, .title = QStringLiteral("Pause")};
        pause.children.push_back(item(QStringLiteral("For 1 Hour"), K::pauseForHour));
        pause.children.push_back(item(QStringLiteral("Until Tomorrow Morning"), K::pauseUntilMorning));
        // The key sits here while running and on Resume while paused, so one menu never shows it
        // twice.
        pause.children.push_back(item(QStringLiteral("Until I Resume"), K::pauseUntilResumed, pauseKey));
        menu.push_back(std::move(pause));
    }
    if (!input.watched.empty()) {
        MenuEntry folders{.kind = MenuEntry::Kind::submenu, .title = QString::fromLatin1(pauseFolderTitle)};
        for (const auto& folder : input.watched) {
            const auto slash = folder.path.find_last_of('/');
            // "/home/a/Docs" has its last slash at 7, so substr(8) gives "Docs". A path ending in
            // a slash, such as "/", would leave an empty title, so it is shown whole.
            const std::string last =
                slash == std::string::npos || slash + 1 == folder.path.size() ? folder.path : folder.path.substr(slash + 1);
            // The check mark shows the present state while the action holds the state to change
            // to: a paused folder is checked and carries paused = false.
            folders.children.push_back({.kind = MenuEntry::Kind::check,
                                        .title = QString::fromStdString(last),
                                        .checked = folder.paused,
                                        .action = {.kind = K::setFolderPaused, .path = folder.path,
                                                   .paused = !folder.paused}});
        }
        menu.push_back(std::move(folders));
    }
    menu.push_back(separator());

    menu.push_back(item(QStringLiteral("Settings…"), K::settings,
                        QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Comma))));
    MenuEntry help{.kind = MenuEntry::Kind::submenu, .title = QStringLiteral("Help")};
    help.children.push_back(item(QStringLiteral("Lumaro Help"), K::help));
    help.children.push_back(item(QStringLiteral("Send Feedback…"), K::feedback));
    help.children.push_back(item(QString::fromUtf8(Wording::copyDiagnostics), K::copyDiagnostics));
    help.children.push_back(separator());
    help.children.push_back(item(QStringLiteral("Check for Updates…"), K::whatsNew));
    menu.push_back(std::move(help));
    menu.push_back(item(QString::fromUtf8(Wording::aboutTitle), K::about));
    menu.push_back(separator());
    menu.push_back(item(QStringLiteral("Quit Lumaro"), K::quit,
                        QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Q))));
    return menu;
}

} // namespace lumaro::MenuContent
