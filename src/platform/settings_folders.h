// Where the program keeps its data: the settings folder, the working folder with its cache, the poster folder.
// Computed once, on first use, and fixed for the run.
#pragma once

#include <QString>

namespace settings {

struct Folders {
    QString APP_DIR;      // settings and posters
    QString FILE;         // settings.json in APP_DIR
    QString HOME_DIR;     // the working folder
    QString CACHE_DIR;    // preview GIFs, proxies, clipboard copies; emptied at quit
    QString STREAM_DIR;   // downloads of the link feature
    QString THUMB_DIR;    // poster images
    QString DEFAULT_OUT;  // where saves go when no folder was chosen
};

// This system's folders.
const Folders& folders();

// The layouts of each system, from what the system reports, so that each can be checked anywhere.
// Windows: portable is the "Vellumo-Data" folder next to a packaged executable, or empty.
Folders _windows_folders(const QString& portable, const QString& appdata, const QString& home);
Folders _macos_folders(bool external, const QString& home);
// Linux: the XDG configuration, documents and desktop folders.
Folders _linux_folders(bool external, const QString& config, const QString& documents, const QString& desktop);

// The portable data folder next to the executable when it can be created and written in, else an empty text.
QString _portable_probe(const QString& exe_dir);

}  // namespace settings
