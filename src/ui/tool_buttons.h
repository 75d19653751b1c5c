// The icon tool buttons of the window's bars.
#pragma once

#include <QString>

class QToolButton;

namespace app {

// An icon-only button: the drawn icon of `kind` at `size` with its dim, bright and accent states, the tip as
// tooltip and accessible name, the pointing hand.
QToolButton* tool_button(const QString& kind, const QString& tip, int size = 20, bool checkable = false);

// A tool_button raised above the top bar by a bevel and a soft shadow; checked, it is pressed in and casts none.
QToolButton* bar_button(const QString& kind, const QString& tip, int size = 20, bool checkable = false);

}  // namespace app
