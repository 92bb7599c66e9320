/*
 * Lets a person record one key combination by clicking a button and pressing the keys. While
 * recording, an event filter on the whole application takes key events and passes each fresh press
 * to judge, which decides without changing the widget, and apply then carries out the decision.
 * Keys found in the tables are stored by their code, others by their X key symbol marked with
 * keysymBit. The flag recording_ and the installed filter must change together, which start and
 * stop see to.
 */
#include "LumaroUI/Settings/ShortcutRecorder.h"

#include "LumaroCore/Common/Wording.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QStyle>
#include <array>
#include <utility>

namespace lumaro {
namespace {

// One character key, found by either of its characters: '1' and '!' both give 18, and keyName
// turns 18 back into "1" through plain.
struct Printable {
    char plain;   // the key's character without Shift
    char shifted; // with Shift on a US keyboard, as Qt then reports the key
    std::uint32_t code;
};

// The stored codes are key positions on a US keyboard; the desktop layer turns them back into X key
// symbols with the same table read the other way.
constexpr Printable printable[] = {
    {'a', 'A', 0},  {'s', 'S', 1},   {'d', 'D', 2},  {'f', 'F', 3},  {'h', 'H', 4},   {'g', 'G', 5},
    {'z', 'Z', 6},  {'x', 'X', 7},   {'c', 'C', 8},  {'v', 'V', 9},  {'b', 'B', 11},  {'q', 'Q', 12},
    {'w', 'W', 13}, {'e', 'E', 14},  {'r', 'R', 15}, {'y', 'Y', 16}, {'t', 'T', 17},  {'1', '!', 18},
    {'2', '@', 19}, {'3', '#', 20},  {'4', '$', 21}, {'6', '^', 22}, {'5', '%', 23},  {'=', '+', 24},
    {'9', '(', 25}, {'7', '&', 26},  {'-', '_', 27}, {'8', '*', 28}, {'0', ')', 29},  {']', '}', 30},
    {'o', 'O', 31}, {'u', 'U', 32},  {'[', '{', 33}, {'i', 'I', 34}, {'p', 'P', 35},  {'l', 'L', 37},
    {'j', 'J', 38}, {'\'', '"', 39}, {'k', 'K', 40}, {';', ':', 41}, {'\\', '|', 42}, {',', '<', 43},
    {'/', '?', 44}, {'n', 'N', 45},  {'m', 'M', 46}, {'.', '>', 47}, {'`', '~', 50},
};

// Keys Qt names by a constant rather than a character.
constexpr std::pair<int, std::uint32_t> special[] = {
    {Qt::Key_Space, 49},     {Qt::Key_Return, 36},    {Qt::Key_Enter, 76},      {Qt::Key_Tab, 48},
    {Qt::Key_Backtab, 48},   {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53},     {Qt::Key_Delete, 117},
    {Qt::Key_Insert, 114},   {Qt::Key_Home, 115},     {Qt::Key_End, 119},       {Qt::Key_PageUp, 116},
    {Qt::Key_PageDown, 121}, {Qt::Key_Left, 123},     {Qt::Key_Right, 124},     {Qt::Key_Down, 125},
    {Qt::Key_Up, 126},       {Qt::Key_F1, 122},       {Qt::Key_F2, 120},        {Qt::Key_F3, 99},
    {Qt::Key_F4, 118},       {Qt::Key_F5, 96},        {Qt::Key_F6, 97},         {Qt::Key_F7, 98},
    {Qt::Key_F8, 100},       {Qt::Key_F9, 101},       {Qt::Key_F10, 109},       {Qt::Key_F11, 103},
    {Qt::Key_F12, 111},      {Qt::Key_F13, 105},      {Qt::Key_F14, 107},       {Qt::Key_F15, 113},
    {Qt::Key_F16, 106},      {Qt::Key_F17, 64},       {Qt::Key_F18, 79},        {Qt::Key_F19, 80},
    {Qt::Key_F20, 90},       {Qt::Key_VolumeUp, 72},  {Qt::Key_VolumeDown, 73}, {Qt::Key_VolumeMute, 74},
};

// The number pad's keys come as ordinary characters with the keypad modifier.
constexpr std::pair<char, std::uint32_t> keypad[] = {
    {'0', 82}, {'1', 83}, {'2', 84}, {'3', 85}, {'4', 86}, {'5', 87}, {'6', 88}, {'7', 89},
    {'8', 91}, {'9', 92}, {'.', 65}, {'*', 67}, {'+', 69}, {'/', 75}, {'-', 78}, {'=', 81},
};

// Searched first by keyName. A key that has a code but no entry here or in the character tables,
// such as Home with 115, is shown as "Key 115".
constexpr std::pair<std::uint32_t, const char*> named[] = {
    {49, "Space"},  {36, "Return"}, {48, "Tab"},  {51, "Backspace"}, {117, "Delete"}, {123, "Left"},
    {124, "Right"}, {125, "Down"},  {126, "Up"},  {122, "F1"},       {120, "F2"},     {99, "F3"},
    {118, "F4"},    {96, "F5"},     {97, "F6"},   {98, "F7"},        {100, "F8"},     {101, "F9"},
    {109, "F10"},   {103, "F11"},   {111, "F12"},
};

// Must equal the code given to Qt::Key_Escape in the table above, since judge recognises Escape by
// code.
constexpr std::uint32_t escapeCode = 53;

// Modifiers arrive as key presses of their own before the main key. Judge ignores them, so holding
// Ctrl neither raises a problem nor ends the recording.
bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

// The keypad table has to come first: with the keypad modifier '1' gives 83, without it 18. Keypad
// keys missing from that table, such as Enter, fall through to the other two.
std::optional<std::uint32_t> codeOf(int qtKey, bool onKeypad) {
    if (onKeypad) {
        for (const auto& [c, code] : keypad)
            if (qtKey == c) return code;
    }
    for (const auto& [key, code] : special)
        if (key == qtKey) return code;
    for (const Printable& p : printable) {
        // Qt reports letters in capitals whatever Shift does.
        if (qtKey == static_cast<unsigned char>(p.shifted) || qtKey == static_cast<unsigned char>(p.plain))
            return p.code;
    }
    // No position on the US keyboard, so judge falls back to the key symbol.
    return std::nullopt;
}

} // namespace

ShortcutRecorder::ShortcutRecorder(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    main_ = new QPushButton(this);
    main_->setObjectName(QStringLiteral("recordShortcut"));
    main_->setFocusPolicy(Qt::StrongFocus);
    clear_ = new QPushButton(QStringLiteral("Clear"), this);
    clear_->setObjectName(QStringLiteral("clearShortcut"));
    clear_->setFlat(true);
    row->addWidget(main_);
    row->addWidget(clear_);
    // A second click cancels the recording and leaves the stored shortcut as it was.
    connect(main_, &QPushButton::clicked, this, [this] { recording_ ? stop() : start(); });
    connect(clear_, &QPushButton::clicked, this, [this] {
        shortcut_.reset();
        refresh();
        if (onShortcut) onShortcut(std::nullopt);
    });
    refresh();
}

// Takes the filter off directly, because stop would also refresh the buttons and emit a signal
// from an object being destroyed.
ShortcutRecorder::~ShortcutRecorder() {
    if (recording_) qApp->removeEventFilter(this);
}

// Does not call onShortcut, so an owner can pass in a stored value without having it reported back
// as a change.
void ShortcutRecorder::setShortcut(std::optional<KeyShortcut> shortcut) {
    shortcut_ = std::move(shortcut);
    refresh();
}

void ShortcutRecorder::start() {
    if (recording_) return;
    recording_ = true;
    // Like a local key monitor: the keys the application gets, never those typed into other programs.
    qApp->installEventFilter(this);
    refresh();
    Q_EMIT recordingChanged(true);
}

// Does nothing when idle, so hiding, deactivation and apply may call it freely and
// recordingChanged(false) follows only a real start.
void ShortcutRecorder::stop() {
    if (!recording_) return;
    recording_ = false;
    qApp->removeEventFilter(this);
    refresh();
    Q_EMIT recordingChanged(false);
}

std::optional<std::uint32_t> ShortcutRecorder::keyCode(int qtKey) {
    return codeOf(qtKey, false);
}

// The keypad flag is left out here, as the key's code already tells keypad keys apart.
std::uint32_t ShortcutRecorder::modifierBits(Qt::KeyboardModifiers modifiers) {
    std::uint32_t bits = 0;
    if (modifiers & Qt::ControlModifier) bits |= KeyShortcut::control;
    if (modifiers & Qt::AltModifier) bits |= KeyShortcut::option;
    if (modifiers & Qt::ShiftModifier) bits |= KeyShortcut::shift;
    if (modifiers & Qt::MetaModifier) bits |= KeyShortcut::command;
    return bits;
}

std::string ShortcutRecorder::keyName(std::uint32_t code) {
    for (const auto& [c, name] : named)
        if (c == code) return name;
    for (const auto& [c, code2] : keypad)
        if (code2 == code) return std::string(1, c);
    for (const Printable& p : printable)
        if (p.code == code) return std::string(1, static_cast<char>(QChar::toUpper(char32_t(p.plain))));
    return "Key " + std::to_string(code);
}

// An empty outcome means keep listening, and a problem without stop lets the person try another
// combination at once.
ShortcutRecorder::Outcome ShortcutRecorder::judge(int qtKey, Qt::KeyboardModifiers modifiers,
                                                  std::uint32_t keysym) {
    if (isModifierKey(qtKey)) return {};
    std::optional<std::uint32_t> code = codeOf(qtKey, modifiers.testFlag(Qt::KeypadModifier));
    // Tested before the modifier rule, so Escape cancels with or without modifiers and can't be
    // recorded itself.
    if (code == escapeCode) return {.stop = true};
    std::string name;
    if (code) {
        name = keyName(*code);
    } else {
        // Off the US keyboard: the key keeps its X symbol, and is named by its character in capitals
        // (Ä) or, without one, by the key's own name (Print).
        const char32_t character = char32_t(qtKey);
        // Qt's constants for named keys start at 0x01000000, above the last Unicode character, so
        // the upper bound keeps them from being read as characters.
        const bool printable = qtKey > 0x20 && qtKey < 0x110000 && QChar::isPrint(character);
        // Without a native symbol one is derived from the character: Ä arrives as 0xC4 and becomes
        // 0xE4, the symbol of the unshifted key, while U+0416 becomes 0x01000416.
        if (!keysym && printable)
            keysym = character < 0x100 ? QChar::toLower(character) : 0x01000000 + character;
        if (!keysym) return {.problem = std::string(Wording::unknownKey)};
        // The bit keeps a key symbol from being mistaken for a table code with the same number.
        code = KeyShortcut::keysymBit | keysym;
        name = printable ? QString::fromUcs4(&character, 1).toUpper().toStdString()
                         : QKeySequence(qtKey).toString(QKeySequence::PortableText).toStdString();
        if (name.empty()) name = "Key " + std::to_string(*code);
    }
    const KeyShortcut shortcut{*code, modifierBits(modifiers), name};
    if (!shortcut.isUsable()) return {.problem = std::string(Wording::needsModifier)};
    if (shortcut.sameKeys(KeyShortcut::board())) return {.problem = std::string(Wording::opensBoard)};
    return {.stop = true, .shortcut = shortcut, .clearProblem = true};
}

void ShortcutRecorder::apply(const Outcome& outcome) {
    if (outcome.problem) {
        QApplication::beep();
        if (onProblem) onProblem(outcome.problem);
    }
    if (outcome.clearProblem && onProblem) onProblem(std::nullopt);
    if (outcome.shortcut) {
        shortcut_ = outcome.shortcut;
        if (onShortcut) onShortcut(outcome.shortcut);
    }
    // Comes after onShortcut, so the new shortcut is already delivered when
    // recordingChanged(false) goes out.
    if (outcome.stop) stop();
    refresh();
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (!recording_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // No shortcut of any window may take the key first.
        event->accept();
        // After an accepted override Qt sends the key as an ordinary KeyPress, which is judged
        // below.
        return true;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        key->accept();
        // Repeats of a held key are swallowed but not judged, otherwise a refused key would beep
        // until released.
        if (!key->isAutoRepeat()) apply(judge(key->key(), key->modifiers(), key->nativeVirtualKey()));
        return true;
    }
    case QEvent::KeyRelease:
        return true;
    // Mouse events pass through, so the button can still be clicked to cancel.
    default:
        return QWidget::eventFilter(watched, event);
    }
}

bool ShortcutRecorder::event(QEvent* event) {
    // Another window took the keyboard: what is typed there is not for the recorder.
    const bool activation =
        event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowDeactivate;
    // ActivationChange also comes when the window gains the keyboard, hence the isActiveWindow
    // test.
    if (recording_ && activation && !isActiveWindow()) stop();
    return QWidget::event(event);
}

// Left running while hidden, the filter would go on swallowing the application's keys with no
// button in sight to stop it.
void ShortcutRecorder::hideEvent(QHideEvent* event) {
    stop();
    QWidget::hideEvent(event);
}

void ShortcutRecorder::refresh() {
    const QString shown = shortcut_ ? QString::fromStdString(shortcut_->display()) : QString();
    if (recording_) {
        main_->setText(QStringLiteral("Type Shortcut…"));
        main_->setAccessibleName(QStringLiteral("Recording, press a shortcut"));
    } else {
        main_->setText(shortcut_ ? shown : QStringLiteral("Record Shortcut"));
        main_->setAccessibleName(QStringLiteral("Pause shortcut, ") +
                                 (shortcut_ ? shown : QStringLiteral("none")));
    }
    // Clear is offered only when there is something to clear, and never in the middle of a
    // recording.
    clear_->setVisible(shortcut_.has_value() && !recording_);
}

} // namespace lumaro
