// Feedback over the video: the toast that confirms an action, and the progress pill of a GIF build. Both float
// in the central widget and are placed against the video, so rows added under it never end up beneath them.
#include "ui/main_window.h"

#include "presentation/i18n.h"
#include "ui/widgets/the_dang_chay.h"
#include "ui/widgets/video_view.h"

#include <QLabel>
#include <QTimer>
#include <algorithm>

namespace app {

void MainWindow::_build_feedback(QWidget* central)
{
    lbl_toast = new QLabel(central);
    lbl_toast->setObjectName(QStringLiteral("Toast"));
    lbl_toast->hide();
    connect(_toast_timer, &QTimer::timeout, lbl_toast, &QWidget::hide);
    pill = new widgets::TheDangChay(central);
    pill->hide();
}

void MainWindow::toast(const QString& text, int duration_ms)
{
    lbl_toast->setText(text);
    lbl_toast->adjustSize();
    _place_toast();
    lbl_toast->show();
    lbl_toast->raise();
    _toast_timer->start(duration_ms);
}

void MainWindow::_place_toast()
{
    const QRect at(video->mapTo(centralWidget(), QPoint(0, 0)), video->size());
    const int x = at.left() + std::max(0, (at.width() - lbl_toast->width()) / 2);
    lbl_toast->move(x, at.top() + at.height() - 18 - lbl_toast->height());
}

void MainWindow::_bat_pill()
{
    _pill_pct = 0;
    pill->dat(i18n::t(QStringLiteral("pill.working")));
    pill->show();
    pill->raise();
    _place_pill();
}

void MainWindow::_ve_lai_pill()
{
    if (!pill->isVisible())
        return;
    pill->dat(i18n::t(QStringLiteral("pill.working")), _pill_pct ? QStringLiteral("%1%").arg(_pill_pct) : QString());
    _place_pill();
}

void MainWindow::_tat_pill()
{
    pill->hide();
}

void MainWindow::_place_pill()
{
    if (!pill->isVisible())
        return;
    const QRect at(video->mapTo(centralWidget(), QPoint(0, 0)), video->size());
    pill->move(at.left() + at.width() - PILL_LE - pill->width(), at.top() + at.height() - PILL_LE - pill->height());
}

}  // namespace app
