// A failure as the window says it: the engine's words for it looked up in the user's language.
#pragma once

#include "core/base/error.h"

#include <QString>

namespace app {

// The text of `words` in the user's language; `message` itself when the failure has no row of its own.
QString in_words(const QString& message, const vellumo::Words& words);
// The same for a caught error.
QString in_words(const vellumo::Error& error);

}  // namespace app
