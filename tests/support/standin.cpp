/*
 * Writes bash scripts into a temporary folder that leads PATH for the lifetime of the object; the
 * destructor puts the saved PATH back.
 */
#include "standin.h"

#include <QFile>
#include <QTest>

namespace standin {

Tools::Tools() : _path(qgetenv("PATH"))
{
    qputenv("PATH", QFile::encodeName(_dir.path()) + ':' + _path);
}

Tools::~Tools()
{
    qputenv("PATH", _path);
}

QString Tools::add(const QString& name, const QByteArray& body)
{
    QFile file(_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/bash\n" + body + "\n") < 0)
        qFatal("cannot write the stand-in %s", qPrintable(name));
    // The execute bit is needed for the script to be found and started through PATH.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return file.fileName();
}

}  // namespace standin
