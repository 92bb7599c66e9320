#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace lumaro {

// Screen readers meet the board's painted rows as a list of rows, each with the controls it draws:
// the check box, the button that stands in for the status under the pointer (Move, Undo, Cancel,
// Keep both) and the routes' mode menu; a row with a preview offers "Quick Look". Installed once as
// an accessibility factory for every BoardList.
QAccessibleInterface* boardListAccessible(const QString& className, QObject* object);

} // namespace lumaro
