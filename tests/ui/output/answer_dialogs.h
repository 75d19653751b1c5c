// Answering the window's modal dialogs in the output tests: the save dialog and the alerts.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace answer_dialogs {

// Runs `action`; the save dialog it opens gets `path` typed in and accepted (an empty path cancels it).
// The file the dialog proposed, or none when no dialog opened.
std::optional<QString> with_save_dialog(const std::function<void()>& action, const QString& path);

// Every alert shown while `action` runs is closed; their texts (rich text) in order.
QStringList alerts_during(const std::function<void()>& action);

}  // namespace answer_dialogs
