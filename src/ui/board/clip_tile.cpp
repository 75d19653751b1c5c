/*
 * Builds one board tile around a copy of its clip: a thumbnail, an elided name and a strip of
 * buttons. Playback calls go straight to the thumbnail, which drives a movie the tile does not
 * own. A right press creates the strip if needed and places it from the thumbnail's geometry; a
 * button click hides it and emits one of the tile's signals with the clip.
 */
#include "clip_tile.h"

#include "drag_thumb.h"
#include "presentation/i18n.h"
#include "presentation/icons.h"
#include "ui/formats.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace board {

ClipTile::ClipTile(Clip& clip, QMovie* movie, QSize native, int tile_width, QWidget* parent)
    : QFrame(parent), _clip(clip)
{
    setObjectName(QStringLiteral("Card"));
    _thumb = new DragThumb(clip.path, movie, native, thumb_box(tile_width));
    _thumb->setToolTip(i18n::t(QStringLiteral("dyn.tile_tip"),
                               {{QStringLiteral("spec"), clip.spec}, {QStringLiteral("size"), app::human_size(clip.size)}}));
    // The member copy was taken before the movie was known, so both the caller's clip and the copy
    // are given it here.
    clip.movie = _thumb->movie();
    _clip.movie = clip.movie;

    _name = new QLabel;
    _name->setObjectName(QStringLiteral("TileName"));
    _name->setToolTip(clip.name);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    column->addWidget(_thumb, 0, Qt::AlignHCenter);
    column->addWidget(_name);

    // Needs the thumbnail and the label to exist, and gives the label its first text.
    set_width(tile_width);
    rest();
}

void ClipTile::_make_actions()
{
    // The strip floats over the picture, outside the layout.
    _acts = new QFrame(this);
    _acts->setObjectName(QStringLiteral("TileActs"));
    auto* row = new QHBoxLayout(_acts);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    row->addStretch();
    row->addWidget(_act(QStringLiteral("copy"), QStringLiteral("tile.recopy"), &ClipTile::copy_again));
    row->addWidget(_act(QStringLiteral("download"), QStringLiteral("tile.save"), &ClipTile::save_as));
    row->addWidget(_act(QStringLiteral("trash"), QStringLiteral("tile.drop"), &ClipTile::remove));
    row->addStretch();
}

QToolButton* ClipTile::_act(const QString& kind, const QString& tip_key, void (ClipTile::*signal)(const board::Clip&))
{
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("TileAct"));
    button->setIcon(icons::icon(kind, theme::TEXT, 15));
    button->setIconSize(QSize(15, 15));
    button->setToolTip(i18n::t(tip_key));
    button->setAccessibleName(button->toolTip());
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, this, [this, signal] {
        _acts->hide();
        // The receiver may rebuild the board, and so delete this tile, before it is done with the clip.
        const Clip clip = _clip;
        emit(this->*signal)(clip);
    });
    return button;
}

void ClipTile::set_width(int tile_width)
{
    setFixedWidth(tile_width);
    _thumb->set_box(thumb_box(tile_width));
    // The layout's margins take 16 of the 18 pixels: a tile of 100 leaves 82 for the name, and one
    // of 50 gets the floor of 40.
    const int room = std::max(40, tile_width - 18);
    _name->setText(_name->fontMetrics().elidedText(_clip.name, Qt::ElideMiddle, room));
    if (_acts && _acts->isVisible())
        _show_actions();
}

void ClipTile::set_playing(bool on)
{
    _thumb->set_playing(on);
}

void ClipTile::rest()
{
    _thumb->rest();
}

void ClipTile::hold()
{
    _thumb->hold();
}

void ClipTile::_show_actions()
{
    if (!_acts)
        _make_actions();
    // Over the bottom of the picture, as wide as it, 4 pixels above its lower edge.
    const QRect picture = _thumb->geometry();
    const int height = std::min(_acts->sizeHint().height(), picture.height());
    // QRect::bottom() is the last row inside, hence the + 1: a picture at y 8, 100 high, with a
    // strip of 30 puts the strip at 107 + 1 - 4 - 30 = 74.
    _acts->setGeometry(picture.x(), picture.bottom() + 1 - 4 - height, picture.width(), height);
    _acts->show();
    _acts->raise();
}

void ClipTile::mousePressEvent(QMouseEvent* event)
{
    // Only a right click shows the strip: a pointer crossing the board would otherwise bury every picture.
    if (event->button() == Qt::RightButton) {
        // Applies any pending layout first, since the strip is placed from the thumbnail's current
        // geometry.
        layout()->activate();
        _show_actions();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void ClipTile::leaveEvent(QEvent* event)
{
    // The strip is a child of the tile, so moving onto its buttons does not count as leaving.
    if (_acts)
        _acts->hide();
    QFrame::leaveEvent(event);
}

}  // namespace board
