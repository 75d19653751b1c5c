// Stand-ins for command-line tools: small bash scripts in a folder put first on PATH for the test process
// and the programs it starts.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace standin {

class Tools {
public:
    Tools();   // puts the folder first on PATH
    ~Tools();  // restores PATH

    // Writes an executable `name` running `body` under bash; returns its path.
    QString add(const QString& name, const QByteArray& body);
    QString folder() const { return _dir.path(); }

private:
    QTemporaryDir _dir;
    QByteArray _path;
};

}  // namespace standin
