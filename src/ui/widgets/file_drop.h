// How the window's drop targets take a file: the file is only read, so the drop is a copy (or a link), never a
// move that would let the source delete its file.
#pragma once

class QDropEvent;

namespace widgets {

// Accepts the drag or drop as a copy, else as a link; refuses one that can only move. True when accepted.
bool accept_as_copy(QDropEvent* event);

}  // namespace widgets
