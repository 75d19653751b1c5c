// Console output of the command-line modes: UTF-8 lines on standard output (and errors on standard error).
#pragma once

#include <QString>

namespace console {

// Switches the console to UTF-8 where it is not already (Windows); failures are ignored.
void use_utf8();

// Writes one line to standard output and flushes it.
void line(const QString& text);

// Writes one line to standard error.
void error_line(const QString& text);

}  // namespace console
