// Constants of the main window module that several of its flows share: the open dialog's filter, the size
// list of the output controls, the platform switch, and the metrics of dialogs and of the preferences' sidebar.
#pragma once

#include "presentation/theme.h"

#include <QMap>
#include <QString>
#include <QtGlobal>
#include <array>

namespace app {

// File-type filter of the open-video dialog, in the language in force; built on first use.
const QString& OPEN_FILTER();

// The sizes offered in the size list, largest first.
inline constexpr std::array<int, 6> DIM_STEPS{2160, 1440, 1080, 720, 480, 360};

// The translation key of the preset title shown beside a size in that list, for the sizes that have one.
const QMap<int, QString>& DIM_PRESET();

#ifdef Q_OS_WIN
inline constexpr bool WINDOWS = true;
#else
inline constexpr bool WINDOWS = false;
#endif

inline constexpr int DIALOG_PARA_GAP = 7;  // below every paragraph of a dialog text but the last
inline constexpr int DIALOG_ASK_TOP = 10;  // above the question of an asking dialog

// The section list of the preferences window.
inline constexpr int SIDE_ROW_H = theme::SIDE_ROW_H;
inline constexpr int SIDE_GROUP_H = 16;      // a group caption
inline constexpr int SIDE_TEXT_X = 20;       // left inset of the group captions and of the heading
inline constexpr int SIDE_ITEM_GAP = 6;      // between two consecutive entries
inline constexpr int SIDE_GROUP_TOP = 22;    // above a group caption that is not the first entry
inline constexpr int SIDE_GROUP_GAP = 13;    // below a group caption
inline constexpr int SIDE_EDGE = 10;         // top and bottom margin of the list
inline constexpr double SIDE_ICON_DY = 0.3;  // downward shift of the 16-pixel section icons

}  // namespace app
