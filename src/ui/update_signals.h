// The signal carrier of the update check and install workers. It is created on the interface thread; a worker
// only emits, and Qt's queued connections deliver each signal on the interface thread.
#pragma once

#include "platform/updater.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace app {

class UpdateSignals : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // The check's answer: the updater::Release found (an invalid value when none) and, when the check failed,
    // its error text.
    void result(const QVariant& release, const QString& text);
    // Bytes received so far and the total.
    void progress(qint64 done, qint64 total);
    void failed(const QString& text);
    void done();
};

}  // namespace app

Q_DECLARE_METATYPE(updater::Release)
