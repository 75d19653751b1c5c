/*
 * Turns text into UTF-8 lines on the C streams, flushing after each.
 */
#include "console.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace console {

void use_utf8()
{
#ifdef Q_OS_WIN
    SetConsoleOutputCP(CP_UTF8);
#endif
}

namespace {

void write_line(std::FILE* stream, const QString& text)
{
    // Encoded here, so the bytes do not depend on the locale, and the newline goes out in the same
    // write.
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

void line(const QString& text)
{
    write_line(stdout, text);
}

void error_line(const QString& text)
{
    write_line(stderr, text);
}

}  // namespace console
