// The focus regions: which area of the window the next command works on, shown by an accent outline, and which
// export target the output readout describes. A press anywhere in the window chooses the region under it.
#include "ui/main_window.h"

#include "ui/batch/batch_panel.h"

#include "ui/widgets/vong_sang.h"

#include <QEvent>
#include <QFrame>
#include <QToolButton>

namespace app {

const QList<MainWindow::Vung>& MainWindow::VUNG()
{
    static const QList<Vung> regions{
        {QLatin1StringView("reelgrab"), [](const MainWindow& w) { return w.fetch_panel; }},
        {QLatin1StringView("hang"), [](const MainWindow& w) -> QWidget* { return w.batch; }},
        {QLatin1StringView("hieuung"), [](const MainWindow& w) { return w.trans; }},
        {QLatin1StringView("grade"), [](const MainWindow& w) -> QWidget* { return w.grade_panel; }},
        {QLatin1StringView("board"), [](const MainWindow& w) -> QWidget* { return w.board; }},
        {QLatin1StringView("preset"), [](const MainWindow& w) -> QWidget* { return w.side; }},
        {QLatin1StringView("xem"), [](const MainWindow& w) { return w.khung_xem; }},
    };
    return regions;
}

const QStringList& MainWindow::VUNG_XUAT()
{
    static const QStringList targets{QStringLiteral("xem"), QStringLiteral("hang")};
    return targets;
}

void MainWindow::_build_regions()
{
    for (const Vung& region : VUNG())
        if (QWidget* widget = region.widget(*this))
            _vong.insert(region.name, new widgets::VongSang(widget));
}

void MainWindow::_dat_vung(const QString& name)
{
    if (_vong.isEmpty())
        return;
    QString chosen = name;
    const auto widget_of = [this](const QString& region) -> QWidget* {
        for (const Vung& entry : VUNG())
            if (entry.name == region)
                return entry.widget(*this);
        return nullptr;
    };
    QWidget* widget = widget_of(chosen);
    if (!widget || !widget->isVisible())
        chosen = QStringLiteral("xem");
    _vung = chosen;
    for (auto it = _vong.begin(); it != _vong.end(); ++it)
        it.value()->sang(it.key() == chosen);
    if (VUNG_XUAT().contains(chosen) && chosen != _dich) {
        _dich = chosen;
        _sync_readout();  // the readout and the Export button describe the new target
    }
}

std::optional<QString> MainWindow::_vung_cua(QObject* object) const
{
    if (!object || !object->isWidgetType())
        return std::nullopt;
    QWidget* widget = static_cast<QWidget*>(object);
    // Dialogs are windows of their own: a press in them never chooses.
    if (widget->window() != this)
        return std::nullopt;
    for (const Vung& region : VUNG()) {
        QWidget* holder = region.widget(*this);
        if (holder && holder->isVisible() && (holder == widget || holder->isAncestorOf(widget)))
            return QString(region.name);
    }
    return std::nullopt;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (const std::optional<QString> region = _vung_cua(watched); region && *region != _vung)
            _dat_vung(*region);
        break;
    case QEvent::MouseButtonDblClick:
        _refocus_on_double_click(watched);
        // A double-click on an export target asks for the output column, which describes it.
        if (const std::optional<QString> region = _vung_cua(watched);
            region && VUNG_XUAT().contains(*region) && !side->isVisible())
            btn_side_tgl->setChecked(true);
        break;
    case QEvent::Resize:
        // The window watches the whole application, the clip strip included.
        if (watched == clip_strip)
            _place_overlay();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace app
