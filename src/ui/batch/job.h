// One video in the batch queue and the states it goes through: waiting, running, then done or failed.
#pragma once

#include <QFileInfo>
#include <QString>

namespace batch {

inline const QString CHO = QStringLiteral("cho");    // waiting
inline const QString DANG = QStringLiteral("dang");  // running
inline const QString XONG = QStringLiteral("xong");  // done
inline const QString HONG = QStringLiteral("hong");  // failed

struct Job {
    QString path;  // the source video, absolute
    QString trang_thai = CHO;
    QString ra;   // the GIF written, once done
    QString loi;  // the error, once failed
    int phan_tram = 0;

    QString ten() const { return QFileInfo(path).fileName(); }
};

}  // namespace batch
