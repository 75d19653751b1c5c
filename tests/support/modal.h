// Driving modal dialogs from a test: the dialog runs its own event loop, so the test acts from a timer.
#pragma once

#include <functional>

class QObject;
class QWidget;

namespace modal {

// Once a modal dialog shows, runs `act` on it (which should close it); polls until `timeout_ms` has passed.
// Deleting the returned watcher stops it early.
QObject* when_shown(std::function<void(QWidget* dialog)> act, int timeout_ms = 5000);

}  // namespace modal
