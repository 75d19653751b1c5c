// The real main window with a clip open, for the tests of the cut column's flows.
#pragma once

#include "ui/main_window.h"

#include <QString>
#include <memory>

namespace fixture {

// Fixes the identity, the language and the look of the run; once per test program.
void init_run();

// A shown main window.
std::unique_ptr<app::MainWindow> window();

// The number the view's picture carries (numbered clips), or -1.
int shown_number(const app::MainWindow& window);

// Waits until the view shows frame `frame` of a numbered clip and the playhead stands on it.
bool wait_for_frame(const app::MainWindow& window, std::int64_t frame, int timeout_ms = 5000);

}  // namespace fixture
