// The timeline's zoom: steps of ZOOM_STEP from the buttons and keys, and a logarithmic slider, because on a linear
// one the first half would already go from the whole clip to a few seconds and the second half would change almost
// nothing. A zoom keeps the playhead in the middle of the view.
#include "ui/main_window.h"

#include "ui/widgets/timeline.h"

#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace app {

int MainWindow::_zoom_to_slider(double zoom) const
{
    const double top = timeline->max_zoom();
    if (top <= 1.0)
        return 0;
    return int(std::lround(std::log(std::max(1.0, zoom)) / std::log(top) * 100.0));
}

double MainWindow::_slider_to_zoom(int value) const
{
    const double top = timeline->max_zoom();
    if (top <= 1.0)
        return 1.0;
    return std::pow(top, std::clamp(value, 0, 100) / 100.0);
}

void MainWindow::_apply_zoom(double zoom)
{
    if (!info)
        return;
    timeline->set_zoom(zoom, int(current_frame));
    _syncing = true;
    sl_zoom->setValue(_zoom_to_slider(timeline->zoom));
    _syncing = false;
    _thumb_timer->start();
}

void MainWindow::zoom_in()
{
    _apply_zoom(timeline->zoom * ZOOM_STEP);
}

void MainWindow::zoom_out()
{
    _apply_zoom(timeline->zoom / ZOOM_STEP);
}

void MainWindow::zoom_reset()
{
    _apply_zoom(1.0);
}

void MainWindow::_on_zoom_slider(int value)
{
    if (_syncing)
        return;
    _apply_zoom(_slider_to_zoom(value));
}

}  // namespace app
