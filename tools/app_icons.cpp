// Renders the application logo into the icon theme's layout for the desktop install:
//   vellumo_app_icons <folder> <icon name> <size>...   writes <folder>/<size>x<size>/apps/<icon name>.png
// The logo is drawn at the icons' density (at least twice the size) and brought down to exactly the size, so the
// small files are as smooth as the window's own icon.
#include "presentation/icons.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QTextStream>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QGuiApplication::arguments().mid(1);
    if (args.size() < 3) {
        err << "usage: vellumo_app_icons <folder> <icon name> <size>...\n";
        return 2;
    }
    const QDir root(args.at(0));
    const QString name = args.at(1);
    for (const QString& text : args.mid(2)) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size < 1) {
            err << "not a size: " << text << '\n';
            return 2;
        }
        const QString folder = root.filePath(QStringLiteral("%1x%1/apps").arg(size));
        const QImage image = icons::app_logo(size).toImage().scaled(size, size, Qt::IgnoreAspectRatio,
                                                                    Qt::SmoothTransformation);
        if (!QDir().mkpath(folder) || !image.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG")) {
            err << "cannot write the " << size << " px icon into " << folder << '\n';
            return 1;
        }
    }
    return 0;
}
