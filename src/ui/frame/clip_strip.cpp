// The strip above the video: the clip's name at the left, its spec line at the right.
#include "ui/main_window.h"

#include "presentation/theme.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace app {

QFrame* MainWindow::_build_clip_strip()
{
    clip_strip = new QFrame;
    clip_strip->setObjectName(QStringLiteral("ClipStrip"));
    auto* row = new QHBoxLayout(clip_strip);
    row->setContentsMargins(theme::PAD, 8, theme::PAD, 8);
    row->setSpacing(theme::GAP);
    // The name is fitted to the room it gets, so its length must never hold the window wide.
    lbl_file->setMinimumWidth(1);
    row->addWidget(lbl_file);
    row->addStretch();
    row->addWidget(lbl_meta);
    return clip_strip;
}

void MainWindow::_place_overlay()
{
    // The width the row gives the name: the strip less its side margins, the two gaps around the stretch, the
    // meta text and the label's own margins. Three gaps would count the margins short and cut off the last letter.
    const QMargins margins = clip_strip->layout()->contentsMargins();
    const QMargins own = lbl_file->contentsMargins();
    const int room = clip_strip->width() - margins.left() - margins.right() - 2 * clip_strip->layout()->spacing()
                     - lbl_meta->sizeHint().width() - own.left() - own.right();
    if (room <= 40)
        return;
    // Middle: the start and the end of a file name (shot number, suffix) are what identify it.
    const QString name = _clip_name.value_or(lbl_file->text());
    lbl_file->setText(lbl_file->fontMetrics().elidedText(name, Qt::ElideMiddle, room));
}

}  // namespace app
