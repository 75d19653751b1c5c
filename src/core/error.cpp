/*
 * Turns failure details into exceptions whose what() is the message in UTF-8.
 */
#include "error.h"

#include <QFileInfo>
#include <cerrno>

namespace vellumo {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()), _message(message) {}

Error write_failed(const QString& path, int error)
{
    const QString where = QFileInfo(path).absoluteFilePath();
    const QString reason = qt_error_string(error);
    // An exhausted quota counts as a full disk; the two-argument arg() leaves a %2 inside the path
    // alone.
    if (error == ENOSPC || error == EDQUOT)
        return Error(QStringLiteral("Không ghi được %1: ổ đĩa đã đầy (%2)").arg(where, reason));
    return Error(QStringLiteral("Không ghi được %1 (%2)").arg(where, reason));
}

}  // namespace vellumo
