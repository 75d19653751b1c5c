// The output column's "fit under" row: off, the limits chat and mail set, or one the user types. The limit
// is kept in the settings, goes into every build the window starts and into the preview's key.
#include "ui/main_window.h"

#include "core/base/numbers.h"
#include "core/export/size_target.h"
#include "platform/settings.h"
#include "ui/widgets/hop_chon.h"
#include "ui/widgets/o_nhap.h"

namespace app {

namespace {

constexpr qlonglong TYPED = -1;  // the list's datum for a typed limit

void store_limit(std::int64_t bytes)
{
    settings::set(QStringLiteral("fit_under"), static_cast<double>(bytes));
}

}  // namespace

void MainWindow::_sync_fit()
{
    const std::int64_t limit = settings::fit_under();
    const int listed = cmb_fit->findData(qlonglong(limit));
    const bool typed = listed < 0 || cmb_fit->currentData().toLongLong() == TYPED;
    const bool syncing = _syncing;
    _syncing = true;
    cmb_fit->setCurrentIndex(typed ? cmb_fit->findData(TYPED) : listed);
    ed_fit->setText(typed && limit > 0 ? numbers::general(double(limit) / 1e6) + QLatin1Char('M') : QString());
    ed_fit->setVisible(typed);
    _syncing = syncing;
}

void MainWindow::_on_fit_combo(int index)
{
    if (_syncing)
        return;
    const qlonglong datum = cmb_fit->itemData(index).toLongLong();
    if (datum == TYPED) {
        ed_fit->setVisible(true);
        ed_fit->setFocus();
        return;
    }
    store_limit(datum);
    _sync_fit();
    _cut.touch(CutModel::Limit);
}

void MainWindow::_on_fit_typed()
{
    if (_syncing)
        return;
    const QString text = ed_fit->text().trimmed();
    // A decimal comma reads as a point: 1,5M is 1.5M.
    const std::optional<std::int64_t> limit =
        text.isEmpty() ? std::optional<std::int64_t>(0) : size_target::parse(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
    if (limit && *limit != settings::fit_under()) {
        store_limit(*limit);
        _cut.touch(CutModel::Limit);
    }
    _sync_fit();
}

}  // namespace app
