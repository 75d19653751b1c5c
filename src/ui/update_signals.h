// The signal carrier of the update check and install workers, made on the interface thread like every
// worker's: a worker posts each emission, which happens there.
#pragma once

#include "core/base/worker.h"
#include "platform/updater.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace app {

class UpdateSignals : public WorkerSignals {
    Q_OBJECT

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
