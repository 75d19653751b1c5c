// A window that takes whatever is dropped on it and prints it, standing in for a file manager or a chat in the
// board's drag-out case. Usage: e2e_drop_target X Y W H. It prints "ready X Y W H" (its place on the screen) once
// it is on the screen, then for each drop a line "format NAME" per format offered, a line "url URL" per URL, and
// "dropped".
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class Target : public QWidget {
public:
    Target()
    {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("drop target"));
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(0x30, 0x80, 0x30));
        setPalette(colours);
    }

protected:
    // The first paint comes once the window is on the screen: tell where it landed.
    void paintEvent(QPaintEvent*) override
    {
        if (_told)
            return;
        _told = true;
        const QRect at = geometry();
        say(QStringLiteral("ready %1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height()));
    }

    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }

    void dropEvent(QDropEvent* event) override
    {
        const QMimeData* data = event->mimeData();
        for (const QString& format : data->formats())
            say(QStringLiteral("format ") + format);
        for (const QUrl& url : data->urls())
            say(QStringLiteral("url ") + url.toString(QUrl::FullyEncoded));
        event->acceptProposedAction();
        say(QStringLiteral("dropped"));
    }

private:
    bool _told = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    Target target;
    target.setGeometry(args[1].toInt(), args[2].toInt(), args[3].toInt(), args[4].toInt());
    target.show();
    return app.exec();
}
