// Saving the frame under the playhead as a still picture: decoded from the source at its full size and graded
// exactly as the GIF would be.
#include "ui/main_window.h"

#include "core/grade/grade.h"
#include "platform/settings.h"
#include "presentation/i18n.h"
#include "ui/alert.h"
#include "ui/widgets/video_view.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

namespace app {

void MainWindow::capture_frame()
{
    if (!info) {
        toast(i18n::t(QStringLiteral("msg.no_file")));
        return;
    }
    const QImage frame = media::frame_image(info->path, pts, current_frame, info->rate());
    if (frame.isNull()) {
        toast(i18n::t(QStringLiteral("msg.bad_frame")));
        return;
    }
    const QImage graded = grade::render(frame, grade);

    QString time = _tc(current_frame);
    time.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char(';'), QLatin1Char('-'));
    const QString proposed =
        QDir(settings::out_dir()).filePath(QFileInfo(info->path).completeBaseName() + QLatin1Char('_') + time + ".png");
    QString path = QFileDialog::getSaveFileName(this, i18n::t(QStringLiteral("dlg.save_image")), proposed,
                                                QStringLiteral("PNG (*.png);;JPEG (*.jpg)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1String(".png");
    settings::remember_dir(path);
    // Written beside the destination and moved into place whole: a failed save never leaves half a picture.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !graded.save(&file, QFileInfo(path).suffix().toLower().toLatin1()) ||
        !file.commit()) {
        alert(this, i18n::t(QStringLiteral("dyn.png_failed"), {{QStringLiteral("path"), path}}));
        return;
    }
    video->flash();
    toast(i18n::t(QStringLiteral("dyn.grabbed"), {{QStringLiteral("w"), graded.width()},
                                                  {QStringLiteral("h"), graded.height()},
                                                  {QStringLiteral("name"), QFileInfo(path).fileName()}}));
}

}  // namespace app
