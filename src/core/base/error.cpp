/*
 * Turns FFmpeg return codes and system error numbers into exceptions that carry a fixed Vietnamese
 * message plus, where one exists, the key and placeholder values of its translated row. AvError
 * looks its code up in a table, while write_failed chooses by errno. Message and values are filled
 * from the same strings, so both texts name the same path and reason.
 */
#include "core/base/error.h"

#include <QFileInfo>
#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace vellumo {

namespace {

// The return codes that reach a user, in the program's words; the window's rows have the same keys.
struct CodeWords {
    int code;
    const char* message;
    const char* key;
};

// AVERROR negates an errno value, so these entries match the negative codes FFmpeg returns, not a
// bare errno.
const CodeWords CODE_WORDS[] = {
    {AVERROR_EOF, "File bị cắt cụt: dữ liệu hết trước khi đọc xong", "err.cut_short"},
    {AVERROR(EAGAIN), "FFmpeg không lấy được phần dữ liệu tiếp theo của file", "err.no_next_data"},
    {AVERROR(ENOSYS), "FFmpeg không làm được việc này với file này", "err.not_supported"},
    {AVERROR(EINVAL), "FFmpeg không nhận một giá trị của file hoặc của lần xuất này", "err.bad_value"},
    {AVERROR(EIO), "Đọc hoặc ghi trên ổ đĩa bị lỗi", "err.disk_io"},
    {AVERROR(ENOSPC), "Ổ đĩa đã đầy", "err.no_space"},
    {AVERROR(ENOMEM), "Hết bộ nhớ", "err.no_memory"},
};

Error av_error(int code)
{
    const QString library = av::error_text(code);
    for (const CodeWords& words : CODE_WORDS) {
        if (words.code == code)
            return Error(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(words.message), library),
                         {QString::fromLatin1(words.key), {{QStringLiteral("lib"), library}}});
    }
    // Without an entry the words stay empty, which makes the window show this message itself.
    return Error(library);
}

}  // namespace

Error::Error(const QString& message, Words words)
    : std::runtime_error(message.toStdString()), _message(message), _words(std::move(words))
{
}

AvError::AvError(int code) : Error(av_error(code)) {}

Error empty_stretch()
{
    return Error(QStringLiteral("Đoạn đã chọn không có frame nào."), {QStringLiteral("err.no_frames"), {}});
}

Error write_failed(const QString& path, int error_number, const QString& otherwise)
{
    const QString where = QFileInfo(path).absoluteFilePath();
    // A real error number wins even when `otherwise` is given too.
    const QString reason = error_number != 0 || otherwise.isEmpty() ? qt_error_string(error_number) : otherwise;
    const QList<std::pair<QString, QVariant>> values{{QStringLiteral("path"), where}, {QStringLiteral("lib"), reason}};
    if (error_number == ENOSPC || error_number == EDQUOT)
        return Error(QStringLiteral("Không ghi được %1: ổ đĩa đã đầy (%2)").arg(where, reason), {QStringLiteral("err.disk_full"), values});
    // The two-argument arg() substitutes in one pass, so a path that itself contains "%2" stays
    // intact.
    return Error(QStringLiteral("Không ghi được %1 (%2)").arg(where, reason), {QStringLiteral("err.write"), values});
}

}  // namespace vellumo

namespace av {

QString error_text(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // The result can be ignored: for an unknown code av_strerror still writes a generic text.
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

}  // namespace av
