// Windows: a CF_HDROP file reference through direct Win32 calls, as Explorer puts one on the clipboard.
#include "clipboard.h"
#include "clipboard_win_data.h"

#include <QFileInfo>
#include <QDir>

#include <windows.h>
#include <shellapi.h>

#include <cstring>

namespace clipboard {

namespace {

// The clipboard is shared by the whole machine and another program may hold it for a moment: retrying is
// cheaper than reporting an error. Every successful open is closed on every path.
class OpenedClipboard {
public:
    OpenedClipboard()
    {
        for (int attempt = 0; attempt < 12; ++attempt) {
            if (OpenClipboard(nullptr)) {
                _open = true;
                return;
            }
            Sleep(50);
        }
    }
    ~OpenedClipboard()
    {
        if (_open)
            CloseClipboard();
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;

    explicit operator bool() const { return _open; }

private:
    bool _open = false;
};

}  // namespace

CopyResult copy_gif(const QString& path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        return {false, NO_GIF};
    const QByteArray record = clipboard_win::dropfiles_record(QDir::toNativeSeparators(file.absoluteFilePath()));

    OpenedClipboard opened;
    if (!opened)
        return {false, QStringLiteral("không mở được clipboard, app khác đang giữ")};
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(record.size()));
    if (!memory)
        return {false, QStringLiteral("không xin được bộ nhớ cho clipboard")};
    void* bytes = GlobalLock(memory);
    if (!bytes) {
        GlobalFree(memory);
        return {false, QStringLiteral("không khoá được bộ nhớ clipboard")};
    }
    std::memcpy(bytes, record.constData(), static_cast<size_t>(record.size()));
    GlobalUnlock(memory);
    // On success the system owns the memory; only a refusal leaves it ours to free.
    if (!SetClipboardData(clipboard_win::FORMAT_HDROP, memory)) {
        GlobalFree(memory);
        return {false, QStringLiteral("Windows từ chối nhận dữ liệu clipboard")};
    }
    return {true, {}};
}

void clear()
{
    OpenedClipboard opened;
    if (opened)
        EmptyClipboard();
}

QString current_file()
{
    OpenedClipboard opened;
    if (!opened)
        return {};
    auto* drop = static_cast<HDROP>(GetClipboardData(clipboard_win::FORMAT_HDROP));
    if (!drop)
        return {};
    wchar_t name[2048];
    const UINT length = DragQueryFileW(drop, 0, name, 2048);
    if (length == 0)
        return {};
    return QString::fromWCharArray(name, static_cast<qsizetype>(length));
}

QStringList clipboard_types()
{
    OpenedClipboard opened;
    if (!opened)
        return {};
    QStringList names;
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        wchar_t registered[256];
        const int length = GetClipboardFormatNameW(format, registered, 256);
        names << clipboard_win::format_name(format, QString::fromWCharArray(registered, length > 0 ? length : 0));
    }
    return names;
}

bool clipboard_has_gif()
{
    for (const QString& name : clipboard_types()) {
        if (name.contains(QLatin1String("HDROP")))
            return true;
    }
    return false;
}

}  // namespace clipboard
