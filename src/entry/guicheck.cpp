// "--guicheck": opens the real main window and proves that this build can draw it here. The other checks never
// load the platform's window and painting plug-ins, so a build missing a graphics library passes them all and
// then fails to open on the user's machine.
#include "console.h"
#include "core/base/identity.h"
#include "modes.h"
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "ui/main_window.h"
#include "ui/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace modes {

namespace {

class Steps {
public:
    Steps() { _clock.start(); }

    void line(const QString& label) const
    {
        const QString ms = QString::number(double(_clock.nsecsElapsed()) / 1e6, 'f', 0);
        console::line(QStringLiteral("  ") + label.leftJustified(28) + QLatin1Char(' ') + ms.rightJustified(8) +
                      QStringLiteral(" ms"));
    }

private:
    QElapsedTimer _clock;
};

QString yes_no(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Ink: any sample of every third pixel in both directions with alpha above 40.
bool has_ink(const QImage& image)
{
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (qAlpha(image.pixel(x, y)) > 40)
                return true;
    return false;
}

void report_icon()
{
    const QIcon icon = app::logo_icon({16, 32, 48, 256});
    const QImage image = icon.pixmap(32, 32).toImage();
    QStringList sizes;
    for (const QSize& size : icon.availableSizes())
        sizes << QString::number(size.width());
    console::line(QStringLiteral("icon app dựng ra : %1 · cỡ [%2] · 32px %3×%4 · %5")
                      .arg(icon.isNull() ? QStringLiteral("RỖNG") : QStringLiteral("có"), sizes.join(QLatin1String(", ")))
                      .arg(image.width())
                      .arg(image.height())
                      .arg(has_ink(image) ? QStringLiteral("CÓ MỰC") : QStringLiteral("TRẮNG TRƠN")));
}

// The icon a Linux desktop shows for the program: the files named by the installed desktop entry in hicolor,
// the icon theme that every other one falls back to (and the only one without a desktop session).
void report_theme_icon()
{
    const QString name = identity::current().BUNDLE_ID;
    // The icon folders of the data folders, as a desktop looks them up; a platform without one (offscreen)
    // gives Qt none.
    QIcon::setThemeSearchPaths(QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                         QStandardPaths::LocateDirectory));
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QIcon icon = QIcon::fromTheme(name);
    QList<int> widths;
    for (const QSize& size : icon.availableSizes())
        widths << size.width();
    std::sort(widths.begin(), widths.end());
    QStringList sizes;
    for (const int width : widths)
        sizes << QString::number(width);
    if (icon.isNull() || sizes.isEmpty())
        console::line(QStringLiteral("icon trong menu  : KHÔNG CÓ (%1)").arg(name));
    else
        console::line(QStringLiteral("icon trong menu  : có · %1 · cỡ [%2]").arg(name, sizes.join(QLatin1String(", "))));
}

}  // namespace

int guicheck(char* program)
{
    const Steps steps;
    steps.line(QStringLiteral("bắt đầu đếm"));
    steps.line(QStringLiteral("nạp xong thư viện Qt"));  // linked in: loaded with the program

    int argc = 1;
    char* argv[] = {program, nullptr};
    QApplication application(argc, argv);
    application.setStyleSheet(theme::QSS());
    steps.line(QStringLiteral("dựng xong QApplication"));
    i18n::set_lang(i18n::current());
    steps.line(QStringLiteral("nạp xong module cửa sổ"));

    auto window = std::make_unique<app::MainWindow>();
    steps.line(QStringLiteral("dựng xong cửa sổ"));
    window->show();
    for (int i = 0; i < 40; ++i) {
        QApplication::processEvents();
        QThread::msleep(50);
    }
    steps.line(QStringLiteral("cửa sổ vẽ xong"));

    report_icon();
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    report_theme_icon();
#endif
    const bool shown = window->isVisible() && window->width() > 200 && window->height() > 200;
    const QPixmap grab = window->grab();
    const bool drawn = !grab.isNull() && grab.width() > 200;
    console::line(QStringLiteral("nền vẽ đang dùng : ") + QGuiApplication::platformName());
    console::line(QStringLiteral("cửa sổ hiện ra   : %1  (%2×%3)").arg(yes_no(shown)).arg(window->width()).arg(window->height()));
    console::line(QStringLiteral("vẽ ra được ảnh   : ") + yes_no(drawn));

    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    QApplication::processEvents();
    window->close();
    return shown && drawn ? 0 : 1;
}

}  // namespace modes
