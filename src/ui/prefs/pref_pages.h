// The pages of the preferences dialog, one per section.
#pragma once

#include <QString>

class QWidget;

namespace app {

class MainWindow;

// The page of a section key ("preset", "out", "language", "update", "about"); the window's own flows serve it.
QWidget* _prefs_section(MainWindow* window, const QString& key);

// The preset list's entry for a preset: "High, 1080p · 25 fps" with decimal commas.
QString _preset_entry(const QString& title, int height, double fps);

}  // namespace app
