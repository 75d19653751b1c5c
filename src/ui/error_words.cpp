/*
 * Picks the wording for a failure: the translated row when the words carry a key, otherwise the
 * raw message.
 */
#include "error_words.h"

#include "presentation/i18n.h"

namespace app {

QString in_words(const QString& message, const vellumo::Words& words)
{
    return words.key.isEmpty() ? message : i18n::t(words.key, words.values);
}

QString in_words(const vellumo::Error& error)
{
    return in_words(error.message(), error.words());
}

}  // namespace app
