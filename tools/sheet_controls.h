// The value controls and the self-painted decorations in their states, for a person to look at.
#pragma once

#include <QPixmap>

class QApplication;

QPixmap controls_sheet(QApplication& app);
