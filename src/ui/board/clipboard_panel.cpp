#include "clipboard_panel.h"

#include "clip_tile.h"
#include "drag_thumb.h"
#include "grid_slider.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "presentation/icons.h"
#include "presentation/theme.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

namespace board {

namespace {

constexpr int GRID_SPACING = theme::TIGHT;

QString grid_text(int columns)
{
    return QStringLiteral("%1×%1").arg(columns);
}

}  // namespace

ClipboardPanel::ClipboardPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("BoardPanel"));
    setMinimumWidth(300);
    _animate = settings::get(QStringLiteral("board_animate"), false).toBool();

    auto* title = new QLabel(i18n::t(QStringLiteral("board.title")));
    title->setObjectName(QStringLiteral("GroupTitle"));
    _grid_label = new QLabel(grid_text(_cols));
    _grid_label->setObjectName(QStringLiteral("PresetNote"));
    _slider = new GridSlider;
    _slider->setToolTip(i18n::t(QStringLiteral("board.grid_tip")));
    _slider->set_value(_cols);
    connect(_slider, &GridSlider::changed, this, &ClipboardPanel::set_cols);
    _play = new QToolButton;
    _play->setObjectName(QStringLiteral("TileAct"));
    _play->setCheckable(true);
    _play->setIconSize(QSize(16, 16));
    _play->setCursor(Qt::PointingHandCursor);
    connect(_play, &QToolButton::toggled, this, &ClipboardPanel::set_animated);
    _show_play_state();

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(_grid_label);
    header->addWidget(_slider);
    header->addWidget(_play);

    _grid_host = new QWidget;
    auto* host_column = new QVBoxLayout(_grid_host);
    host_column->setContentsMargins(0, 0, 0, 0);
    host_column->setSpacing(0);
    // The empty board's message fills the board, centred, and wraps at its width; the grid of tiles starts at
    // the top left.
    _empty = new QLabel(i18n::t(QStringLiteral("board.empty")));
    _empty->setObjectName(QStringLiteral("Faint"));
    _empty->setWordWrap(true);
    _empty->setAlignment(Qt::AlignCenter);
    host_column->addWidget(_empty, 1);
    _grid = new QGridLayout;
    _grid->setContentsMargins(0, 0, 8, 0);
    _grid->setSpacing(GRID_SPACING);
    host_column->addLayout(_grid);
    host_column->setAlignment(_grid, Qt::AlignTop | Qt::AlignLeft);
    host_column->addStretch();
    _scroll = new QScrollArea;
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(true);
    _scroll->setWidget(_grid_host);

    _clear = new QPushButton(i18n::t(QStringLiteral("board.clear")));
    _clear->setObjectName(QStringLiteral("TinyGhost"));
    _clear->setCursor(Qt::PointingHandCursor);
    connect(_clear, &QPushButton::clicked, this, &ClipboardPanel::clear_all);
    auto* footer = new QHBoxLayout;
    footer->addStretch();
    footer->addWidget(_clear);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(theme::PAD, theme::PAD, theme::PAD, theme::GAP);
    column->setSpacing(theme::GAP);
    column->addLayout(header);
    column->addWidget(_scroll, 1);
    column->addLayout(footer);

    _settle = new QTimer(this);
    _settle->setSingleShot(true);
    _settle->setInterval(SETTLE_MS);
    connect(_settle, &QTimer::timeout, this, &ClipboardPanel::_settled);
    _wake = new QTimer(this);
    _wake->setInterval(0);
    connect(_wake, &QTimer::timeout, this, &ClipboardPanel::_wake_next);
}

int ClipboardPanel::_compute_tile_width() const
{
    // A hidden panel's viewport has not been laid out: it is what it was at this width, or the panel less its side
    // margins.
    int viewport = width() == _seen_width ? _seen_viewport : width() - 2 * theme::PAD;
    if (isVisible())
        viewport = _scroll->viewport()->width();
    const int room = viewport - 6 - GRID_SPACING * (_cols - 1);
    return std::clamp(room / _cols, MIN_TILE, MAX_TILE);
}

ClipboardPanel::Animation ClipboardPanel::_animation_for(const QString& path, QSize box)
{
    const QFileInfo file(path);
    Animation animation = _animations.take(path);
    // Frames cached at another size would be scaled again for every frame shown, and a rewritten file is another
    // GIF: read those afresh.
    if (animation.movie
        && (animation.resized || animation.bytes != file.size() || animation.modified != file.lastModified()
            || animation.movie->scaledSize() != fit_inside(animation.native, box))) {
        delete animation.movie;
        animation.movie = nullptr;
    }
    if (!animation.movie) {
        animation.movie = new QMovie(path, QByteArray(), this);
        animation.movie->setCacheMode(QMovie::CacheAll);
        animation.native = QImageReader(path).size();
        animation.bytes = file.size();
        animation.modified = file.lastModified();
    }
    return animation;
}

void ClipboardPanel::refill(const QList<Clip>& clips)
{
    _clips = clips;
    for (ClipTile* tile : std::as_const(_tiles)) {
        tile->rest();
        _grid->removeWidget(tile);
        delete tile;
    }
    _tiles.clear();
    _waking.clear();
    _empty->setVisible(_clips.isEmpty());

    _tile_w = _compute_tile_width();
    const QSize box = thumb_box(_tile_w);
    QHash<QString, Animation> shown;
    for (auto clip = _clips.rbegin(); clip != _clips.rend(); ++clip) {
        if (!QFileInfo::exists(clip->path))
            continue;
        const Animation animation = _animation_for(clip->path, box);
        shown.insert(clip->path, animation);
        auto* tile = new ClipTile(*clip, animation.movie, animation.native, _tile_w);
        connect(tile, &ClipTile::copy_again, this, &ClipboardPanel::copy_again);
        connect(tile, &ClipTile::save_as, this, &ClipboardPanel::save_as);
        connect(tile, &ClipTile::remove, this, &ClipboardPanel::remove);
        const int placed = int(_tiles.size());
        _grid->addWidget(tile, placed / _cols, placed % _cols);
        _tiles.append(tile);
    }
    // What is left belongs to clips no longer on the board: their frames go.
    for (const Animation& gone : std::as_const(_animations))
        delete gone.movie;
    _animations = shown;
    if (_awake)
        _wake_all();
}

void ClipboardPanel::set_cols(int columns)
{
    columns = std::clamp(columns, GridSlider::FIRST, GridSlider::FIRST + GridSlider::STOPS - 1);
    const QSignalBlocker quiet(_slider);
    _slider->set_value(columns);
    _grid_label->setText(grid_text(columns));
    if (columns == _cols)
        return;
    _cols = columns;
    refill(_clips);
}

void ClipboardPanel::set_animated(bool on)
{
    if (on != _animate) {
        _animate = on;
        settings::set(QStringLiteral("board_animate"), on);
    }
    _show_play_state();
    if (!_awake)
        return;
    // Stopped at once where a first frame is at hand; the queue reads the ones still missing.
    if (!on)
        for (ClipTile* tile : std::as_const(_tiles))
            tile->rest();
    _wake_all();
}

void ClipboardPanel::_wake_all()
{
    _waking = _tiles;
    _wake->start();
}

void ClipboardPanel::_wake_next()
{
    if (_waking.isEmpty()) {
        _wake->stop();
        return;
    }
    _waking.takeFirst()->set_playing(_animate);
}

void ClipboardPanel::_show_play_state()
{
    const QSignalBlocker quiet(_play);
    _play->setChecked(_animate);
    _play->setIcon(icons::icon(_animate ? QStringLiteral("pause") : QStringLiteral("play"), theme::TEXT_DIM, 16));
    _play->setToolTip(i18n::t(_animate ? QStringLiteral("board.pause") : QStringLiteral("board.resume")));
    _play->setAccessibleName(_play->toolTip());
}

bool ClipboardPanel::_squeezed() const
{
    return width() < minimumWidth() || (parentWidget() && parentWidget()->width() < width());
}

void ClipboardPanel::set_sliding(bool on)
{
    _sliding = on;
    if (!on && isVisible())
        _settle->start();
}

void ClipboardPanel::_settled()
{
    // A slide step that does not move the board's edge restarts no settle timer; the slide's end does.
    if (_sliding)
        return;
    if (_squeezed()) {
        // A slide is under way: the tiles keep the width the panel will have, and wait for its end.
        if (isVisible())
            _settle->start();
        return;
    }
    _relayout();
    if (isVisible() && !_awake) {
        _awake = true;
        _wake_all();
    }
}

void ClipboardPanel::_relayout()
{
    if (isVisible()) {
        _seen_width = width();
        _seen_viewport = _scroll->viewport()->width();
    }
    const int width = _compute_tile_width();
    if (std::abs(width - _tile_w) <= 2)
        return;
    _tile_w = width;
    // In place: a rebuild would restart every animation.
    for (ClipTile* tile : std::as_const(_tiles))
        tile->set_width(width);
    // Frames read so far stay at the old size and are scaled each time they are shown, until the next rebuild.
    for (Animation& animation : _animations)
        animation.resized = animation.resized || animation.movie->currentFrameNumber() >= 0;
}

void ClipboardPanel::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // The tiles wake once the panel has settled at its width: a slide that brings the board in reads no frame.
    _settle->start();
}

void ClipboardPanel::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // Nobody sees the board: no GIF is decoded for it.
    _awake = false;
    _wake->stop();
    _waking.clear();
    for (ClipTile* tile : std::as_const(_tiles))
        tile->hold();
}

void ClipboardPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    _settle->start();
}

}  // namespace board
