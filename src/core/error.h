// Errors that carry a text a user can read. The boundary that started the work catches them.
#pragma once

#include <QString>
#include <stdexcept>

namespace vellumo {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    const QString& message() const { return _message; }
    // Short name of the error kind, as workers report it: "AvError: Invalid data ...".
    virtual QString kind() const { return QStringLiteral("Error"); }
    QString report() const { return kind() + QStringLiteral(": ") + _message; }

private:
    QString _message;
};

// A failed FFmpeg call; the message is av_strerror's text.
class AvError : public Error {
public:
    using Error::Error;
    QString kind() const override { return QStringLiteral("AvError"); }
};

// A write to `path` that failed with the system's `error` (errno), in the program's words: a full disk says so.
Error write_failed(const QString& path, int error);

}  // namespace vellumo
