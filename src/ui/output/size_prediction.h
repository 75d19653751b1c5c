// The readout's file size, predicted from a sampled pass: once the settings have rested, the size target's
// prediction (ExportThread::set_predicting) runs in the background and counts only for the job it was made for.
// It reads the stretch's pictures from the fill the GIF built ahead reads too, when there is one.
#pragma once

#include "core/export/export_job.h"
#include "core/export/export_thread.h"
#include "core/export/store_fill.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace app {

class SizePrediction : public QObject {
    Q_OBJECT

public:
    static constexpr int DELAY_MS = 400;
    static constexpr int THREADS = 2;  // in the background: the view and a build come first

    // `current` gives the job to predict when the rest is over, or none while no prediction may run (no clip
    // open, a build taking the cores); `pictures` the pictures decoded for a job, when some are shared.
    SizePrediction(QObject* parent, std::function<std::optional<ExportJob>()> current,
                   std::function<std::shared_ptr<StoreFill>(const ExportJob&)> pictures);
    ~SizePrediction() override;

    // The size predicted for `job`, when the last prediction was made for it.
    std::optional<std::int64_t> size_for(const ExportJob& job) const;
    // A prediction for `job` exists or is being made.
    bool covers(const ExportJob& job) const;
    // A sample build is due or running.
    bool sampling() const { return _rest.isActive() || _worker != nullptr; }
    // The settings moved: a sample build for other settings stops, and the prediction starts once they rest
    // for DELAY_MS.
    void want();
    // Stops the sample build running, if any (closing).
    void cancel();

signals:
    // A new size came in.
    void predicted();

private:
    void _start();

    std::function<std::optional<ExportJob>()> _current;
    std::function<std::shared_ptr<StoreFill>(const ExportJob&)> _pictures;
    QTimer _rest;
    std::shared_ptr<ExportThread> _worker;
    std::optional<ExportJob> _for;                             // what the running sample build is for
    std::optional<std::pair<ExportJob, std::int64_t>> _made;  // a job and the size predicted for it
    int _started = 0;  // predictions started: each names its window apart
};

}  // namespace app
