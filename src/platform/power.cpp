/*
 * Reads the kernel's power-supply folder, where each supply is a folder of small text attributes,
 * and reduces them to one yes or no; systems other than Linux get a fixed no.
 */
#include "power.h"

#include <QDir>
#include <QFile>

namespace power {

#ifdef Q_OS_LINUX

namespace {

QString attribute(const QDir& supply, const char* name)
{
    QFile file(supply.filePath(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
}

}  // namespace

bool on_battery(const QString& folder)
{
    // A discharging battery is only noted: a charger listed after it, say BAT0 and then a USB
    // supply on line, must still turn the answer to no.
    bool discharging = false;
    for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir supply(QDir(folder).filePath(name));
        const QString type = attribute(supply, "type");
        // A charger: the mains adapter, or power over USB.
        if ((type == QLatin1String("Mains") || type.startsWith(QLatin1String("USB"))) &&
            attribute(supply, "online") == QLatin1String("1"))
            return false;
        if (type == QLatin1String("Battery") && attribute(supply, "scope") != QLatin1String("Device") &&
            attribute(supply, "status") == QLatin1String("Discharging"))
            discharging = true;
    }
    return discharging;
}

#else

bool on_battery(const QString&)
{
    return false;
}

#endif

}  // namespace power
