// An OUT whose name is no text in the system's encoding (a file named on a system with another one): the
// export is written under a stand-in name in the same folder, then renamed to exactly those bytes, so that
// what was there is replaced only by a complete GIF, as with any other name.
#pragma once

#include <QByteArray>
#include <QString>

class ExactOutput {
public:
    explicit ExactOutput(const QByteArray& name);
    ~ExactOutput();
    ExactOutput(const ExactOutput&) = delete;
    ExactOutput& operator=(const ExactOutput&) = delete;

    // Where the export writes.
    const QString& stand_in() const { return _stand_in; }
    // The finished stand-in takes the exact name. Throws vellumo::Error when the system refuses.
    void commit();
    // The absolute name, as near as a text comes, for messages.
    QString shown() const;

private:
    QByteArray _name;       // absolute, the system's bytes
    QByteArray _stand_in_bytes;
    QString _stand_in;
    int _folder = -1;       // the folder held open when its own name is no text
    bool _committed = false;
};
