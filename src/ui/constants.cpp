/*
 * Lookup values built on first call and shared by reference afterwards.
 */
#include "constants.h"

#include "presentation/i18n.h"

namespace app {

const QString& OPEN_FILTER()
{
    // Translated once: a later language change does not alter it. Qt separates the filters by
    // ";;".
    static const QString filter =
        i18n::t(QStringLiteral("dlg.video_kinds")) +
        QStringLiteral(" (*.mov *.mp4 *.m4v *.mxf *.mkv *.avi *.webm *.mpg *.mpeg *.ts *.mts *.m2ts *.wmv *.flv);;") +
        i18n::t(QStringLiteral("dlg.all_files")) + QStringLiteral(" (*)");
    return filter;
}

const QMap<int, QString>& DIM_PRESET()
{
    // Values are untranslated keys; 2160 and 360 from DIM_STEPS have no entry.
    static const QMap<int, QString> titles{{1440, QStringLiteral("preset.high")},
                                           {1080, QStringLiteral("preset.high")},
                                           {720, QStringLiteral("preset.medium")},
                                           {480, QStringLiteral("preset.low")}};
    return titles;
}

}  // namespace app
