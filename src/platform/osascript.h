// Runs a script through macOS's `osascript`, found on PATH. The script goes in on standard input and its
// arguments after "-", so a path reaches the script as a value and never becomes part of its text.
#pragma once

#include "tool.h"

namespace osascript {

// `limit_ms` < 0 waits as long as the script runs; a script over its limit is killed.
tool::Result run(const QString& script, const QStringList& arguments, int limit_ms);

}  // namespace osascript
