#include "arguments.h"

#include "core/base/file_checks.h"

#include <QFile>
#include <QHash>

namespace arguments {

namespace {

// Arguments that are no text, by what `exact` made of them. Never destroyed: read until the process ends.
QHash<QString, QByteArray>& untextual()
{
    static auto* held = new QHash<QString, QByteArray>;
    return *held;
}

QString exact_one(const char* bytes)
{
    const QString text = QFile::decodeName(bytes);
    if (QFile::encodeName(text) != QByteArray(bytes)) {
        untextual().insert(text, QByteArray(bytes));
        const QString through = file_checks::openable(QByteArray(bytes));
        untextual().insert(through, QByteArray(bytes));
        return through;
    }
    return text;
}

}  // namespace

QByteArray bytes_of(const QString& text)
{
    return untextual().value(text);
}

QStringList exact(int argc, char** argv)
{
    QStringList texts;
    for (int i = 0; i < argc; ++i)
        texts << exact_one(argv[i]);
    return texts;
}

}  // namespace arguments
