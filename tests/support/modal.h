// Driving modal dialogs from a test: the dialog runs its own event loop, so the test acts from a timer.
#pragma once

#include <QWidget>

#include <functional>


namespace modal {

// Once a modal dialog shows, runs `act` on it (which should close it); polls until `timeout_ms` has passed or
// the test function (and data row) that asked has ended, so that `act` never reaches into a finished test's
// locals. Deleting the returned watcher stops it early.
QObject* when_shown(std::function<void(QWidget* dialog)> act, int timeout_ms = 5000);

// The same for the first modal dialog of type T, passing over others (a file dialog before its alert).
template <typename T>
QObject* when_shown(std::function<void(T& dialog)> act, int timeout_ms = 5000)
{
    return when_shown_if([](QWidget* dialog) { return qobject_cast<T*>(dialog) != nullptr; },
                         [act = std::move(act)](QWidget* dialog) { act(*qobject_cast<T*>(dialog)); }, timeout_ms);
}

// The modal dialog for which `wanted` holds.
QObject* when_shown_if(std::function<bool(QWidget* dialog)> wanted, std::function<void(QWidget* dialog)> act,
                       int timeout_ms = 5000);

}  // namespace modal
