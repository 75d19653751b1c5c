/*
 * Prepares the process and opens real windows for the tests, then gives them a way to wait until
 * the playhead and the visible picture agree.
 */
#include "window_fixture.h"

#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "support/clips.h"
#include "ui/widgets/video_view.h"

#include <QApplication>
#include <QTest>

namespace fixture {

void init_run()
{
    qputenv("VELLUMO_CHANNEL", "external");
    qputenv("VELLUMO_VERSION", "3.7.18");
    // The tests compare toasts and tooltips with English texts.
    i18n::set_lang(QStringLiteral("en"));
    qApp->setStyleSheet(theme::QSS());
}

std::unique_ptr<app::MainWindow> window()
{
    auto made = std::make_unique<app::MainWindow>();
    made->show();
    if (!QTest::qWaitForWindowExposed(made.get()))
        return nullptr;
    return made;
}

int shown_number(const app::MainWindow& window)
{
    const QImage& raw = window.video->raw();
    // -1 matches no frame, so a wait goes on while there is no picture.
    return raw.isNull() ? -1 : clips::read_number(raw);
}

bool wait_for_frame(const app::MainWindow& window, std::int64_t frame, int timeout_ms)
{
    // Both are needed: a seek moves current_frame at once, before the picture has been decoded.
    return QTest::qWaitFor([&] { return window.current_frame == frame && shown_number(window) == frame; },
                           timeout_ms);
}

}  // namespace fixture
