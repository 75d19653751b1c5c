// What a build that cannot install an update tells its user to do instead.
#pragma once

#include <QString>

namespace app {

// The updater's hint for the platform; on Linux an installed package (a build with a build record) is told
// that a new package updates it, and only a run from source keeps the updater's own hint.
QString manual_update_hint();

}  // namespace app
