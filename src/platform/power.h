// Whether the computer runs on its battery, for work that can wait for a charger. Qt has no battery interface:
// on Linux the kernel's power-supply class (/sys/class/power_supply) says it, as it does to the desktop's own
// power indicator; elsewhere the answer is always no.
#pragma once

#include <QString>

namespace power {

// True while no charger is on line and a battery of the computer (not one of a wireless mouse or pad) is
// discharging. `folder` is the power-supply class folder; a missing or unreadable one means no battery.
bool on_battery(const QString& folder = QStringLiteral("/sys/class/power_supply"));

}  // namespace power
