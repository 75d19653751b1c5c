// Linux: the file reference a Linux file manager puts on the clipboard, through Qt. Only the URL list and
// GNOME's copied-files record, so a chat program pastes the file, not a line of text or one frame.
#include "clipboard.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace clipboard {

namespace {

const QString URI_LIST = QStringLiteral("text/uri-list");
const QString GNOME_COPIED = QStringLiteral("x-special/gnome-copied-files");

}  // namespace

CopyResult copy_gif(const QString& path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        return {false, NO_GIF};
    const QByteArray url = QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded();
    auto* data = new QMimeData;
    data->setData(URI_LIST, url + "\r\n");
    data->setData(GNOME_COPIED, "copy\n" + url);
    QGuiApplication::clipboard()->setMimeData(data);
    return {true, {}};
}

void clear()
{
    QGuiApplication::clipboard()->clear();
}

QString current_file()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

QStringList clipboard_types()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->formats() : QStringList();
}

bool clipboard_has_gif()
{
    const QStringList types = clipboard_types();
    return types.contains(URI_LIST) || types.contains(GNOME_COPIED);
}

}  // namespace clipboard
