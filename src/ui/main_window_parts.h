// The classes the main window holds by pointer, declared without their headers, so that every file of the
// window's flows does not compile the widgets it does not use.
#pragma once

class QAction;
class QCheckBox;
class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace widgets {
class DragBar;
class HopChon;
class KeyButton;
class ONhap;
class PresetCard;
class ScrubEdit;
class SliderRow;
class ThanhChay;
class TheDangChay;
class Timeline;
class VideoView;
class VongSang;
}  // namespace widgets

namespace batch {
class BatchPanel;
}  // namespace batch

namespace app {

class AheadBuild;
class SizePrediction;
class _ChongDai;
class UpdateSignals;

}  // namespace app
