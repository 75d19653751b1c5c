// Opening a generated clip in a real window for the output tests, and answering the window's modal dialogs.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace app {
class MainWindow;
}

namespace window_clip {

// Probes the clip and hands it to the window as opening it does: clip state, timeline, size list, preset.
void open(app::MainWindow& window, const QString& path);

// Runs `action`; the save dialog it opens gets `path` typed in and accepted (an empty path cancels it).
// The file the dialog proposed, or none when no dialog opened.
std::optional<QString> with_save_dialog(const std::function<void()>& action, const QString& path);

// Every alert shown while `action` runs is closed; their texts (rich text) in order.
QStringList alerts_during(const std::function<void()>& action);

}  // namespace window_clip
