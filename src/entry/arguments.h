// The command line as texts, with file names kept exact: a name whose bytes are no text in the system's
// encoding (a file named on a system with another one) would come back as another name.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace arguments {

// argv as texts, the program first. An argument that does not survive the round trip through a text but
// names an existing file is opened once (without reading it) and given as the path through that open file
// (/proc/self/fd/N on Linux), which opens exactly that file; anything else is decoded as usual.
QStringList exact(int argc, char** argv);

// The bytes of the argument `exact` handed on as `text`, when they are no text in the system's encoding
// (a name to write to, which no open file can stand for); empty for any other text.
QByteArray bytes_of(const QString& text);

}  // namespace arguments
