// Errors that carry a text a user can read. The boundary that started the work catches them.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <stdexcept>
#include <utility>

namespace vellumo {

// The same failure as a text of the window's table, in the user's language: its key and the values of its
// placeholders. Empty for a text that has no row there (the window then shows the message itself).
struct Words {
    QString key;
    QList<std::pair<QString, QVariant>> values;
};

class Error : public std::runtime_error {
public:
    // `message` is the fixed Vietnamese text of the command-line modes.
    explicit Error(const QString& message, Words words = {});
    const QString& message() const { return _message; }
    const Words& words() const { return _words; }
    // Short name of the error kind, as workers report it: "AvError: Invalid data ...".
    virtual QString kind() const { return QStringLiteral("Error"); }
    QString report() const { return kind() + QStringLiteral(": ") + _message; }

private:
    QString _message;
    Words _words;
};

// A failed FFmpeg call.
class AvError : public Error {
public:
    using Error::Error;
    // From a return code: what it means here, then av_strerror's text in brackets ("File bị cắt cụt: …
    // (End of file)"); av_strerror's text alone for a code without words of its own.
    explicit AvError(int code);
    QString kind() const override { return QStringLiteral("AvError"); }
};

// An export whose stretch holds no frame: "Đoạn đã chọn không có frame nào.".
Error empty_stretch();

// A failed write of `path`, with the system's error number: a full disk or quota said as such. Without a
// number (0) `otherwise` is the reason given.
Error write_failed(const QString& path, int error_number, const QString& otherwise = {});

}  // namespace vellumo

namespace av {

// av_strerror's text for a return code.
QString error_text(int code);

}  // namespace av

Q_DECLARE_METATYPE(vellumo::Words)
