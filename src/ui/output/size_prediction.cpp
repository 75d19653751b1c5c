#include "ui/output/size_prediction.h"

#include "core/export/size_target.h"
#include "platform/settings.h"

#include <QDir>

namespace app {

SizePrediction::SizePrediction(QObject* parent, std::function<std::optional<ExportJob>()> current,
                               std::function<std::shared_ptr<StoreFill>(const ExportJob&)> pictures)
    : QObject(parent), _current(std::move(current)), _pictures(std::move(pictures))
{
    _rest.setSingleShot(true);
    connect(&_rest, &QTimer::timeout, this, &SizePrediction::_start);
}

SizePrediction::~SizePrediction()
{
    cancel();
}

std::optional<std::int64_t> SizePrediction::size_for(const ExportJob& job) const
{
    if (_made && _made->first == job)
        return _made->second;
    return std::nullopt;
}

bool SizePrediction::covers(const ExportJob& job) const
{
    return size_for(job) || _for == job;
}

void SizePrediction::want()
{
    // A sample of settings gone would only hold back the next one and the build ahead.
    if (_worker && _current() != _for)
        cancel();
    _rest.start(DELAY_MS);
}

void SizePrediction::cancel()
{
    if (_worker)
        _worker->cut_loose();
    _worker.reset();
    _for.reset();
}

void SizePrediction::_start()
{
    const std::optional<ExportJob> current = _current();
    if (!current || covers(*current))
        return;
    const ExportJob key = *current;
    if (_worker)
        _worker->cut_loose();
    // Predicted as the size target predicts: a window of the stretch made with the whole stretch's palette
    // and scaled up. A failed prediction leaves the rough figure in place.
    ExportJob sampled = key;
    sampled.settings.max_bytes = 0;
    // Under a limit what matters before the build is whether anything fits at all.
    if (key.settings.max_bytes > 0)
        sampled.settings = size_target::smallest(sampled.settings);
    QDir().mkpath(settings::folders().CACHE_DIR);
    // A name of its own for each: one cut loose may still be writing its window. The folder's GIFs go at quit.
    const QString sample = QDir(settings::folders().CACHE_DIR).filePath(QStringLiteral("size sample %1.gif").arg(++_started));
    auto worker = std::make_shared<ExportThread>(sampled, sample);
    worker->set_threads(THREADS);
    worker->set_predicting(true);
    worker->set_background(true);  // nobody waits for it: playback and the interface come first
    if (std::shared_ptr<StoreFill> fill = _pictures(key); fill && fill->serves(sampled))
        worker->make_from(std::move(fill));
    ExportThread* const id = worker.get();
    connect(worker->sig(), &ExportSignals::done, this, [this, id, key](const QString&, qint64 bytes) {
        if (_worker.get() != id)
            return;
        _made = std::pair(key, std::int64_t(bytes));
        _worker.reset();
        _for.reset();
        emit predicted();
    });
    const auto ended = [this, id] {
        if (_worker.get() == id) {
            _worker.reset();
            _for.reset();
        }
    };
    connect(worker->sig(), &ExportSignals::failed, this, ended);
    connect(worker->sig(), &ExportSignals::cancelled, this, ended);
    _worker = worker;
    _for = key;
    worker->start();
}

}  // namespace app
