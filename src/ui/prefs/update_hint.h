// What a build that cannot install an update tells its user to do instead.
#pragma once

#include <QString>

namespace app {

// The updater's hint for the platform; on Linux a copy installed as a system package is told that a new package
// updates it, and only a run from a build folder keeps the updater's own hint.
QString manual_update_hint();

// The program runs from the folder its package installs it into (both folders exist, links followed).
bool _installed_copy(const QString& program_dir, const QString& install_dir);

}  // namespace app
