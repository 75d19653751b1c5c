// The application's one window. Its members are shared by every flow of the window and grouped here by the concern
// that owns their meaning; each concern's methods live in a file of their own (main_window.cpp builds the frame,
// top_bar.cpp, clip_strip.cpp, bottom_bar.cpp, cut_page.cpp, focus_regions.cpp and feedback.cpp the rest).
#pragma once

#include "core/encoder.h"
#include "core/export_thread.h"
#include "core/grade.h"
#include "core/media.h"
#include "core/playback.h"
#include "ui/board/clip.h"

#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QSlider;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVariantAnimation;

namespace widgets {
class DragBar;
class HopChon;
class KeyButton;
class ONhap;
class PresetCard;
class SliderRow;
class ThanhChay;
class TheDangChay;
class VideoView;
class VongSang;
}  // namespace widgets

namespace app {

class _ChongDai;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow();

    // ---- Frame ----
    static constexpr int RIGHT_W = 416;      // starting width of the right column
    static constexpr int TRUOT_MS = 220;     // duration of a column slide
    static constexpr int PILL_LE = 16;       // inset of the progress pill from the video's corner
    static constexpr int FETCH_W = 320;      // starting width of the left column
    static constexpr double SCRUB_INTERVAL = 0.03;
    static constexpr double ZOOM_STEP = 1.6;
    static constexpr int ZOOM_W = 108;       // width of the timeline zoom slider
    static constexpr int MIN_CUT_W = 460;    // the cut column never gets narrower

    // Restores the window when maximised, maximises it otherwise.
    void _zoom_window();

    QStackedWidget* stack;
    QWidget* khung_xem;  // the cut column: clip strip, video, transport, timeline, bottom bar
    QSplitter* _body;
    QSplitter* _left;
    QSplitter* _right;
    widgets::VideoView* video;
    QFrame* transport;   // the transport bar's row
    _ChongDai* _dai;
    QFrame* timeline;

    // ---- Clip control and playback ----
    std::optional<media::MediaInfo> info;
    media::PtsTable pts;
    media::PtsTable view_pts;
    std::int64_t total = 0;
    std::int64_t current_frame = 0;
    std::unique_ptr<PlaybackEngine> engine;
    int gen = 0;
    bool playing = false;
    bool loop = true;
    int _pump_idle = 0;
    bool _dragging = false;
    double _last_seek_at = 0.0;
    std::optional<std::int64_t> _pending_seek;
    double _play_t0 = 0.0;
    std::int64_t _play_from = 0;
    QTimer* play_timer;   // repeating; its interval is set when playback starts
    QTimer* pump_timer;   // repeating, 8 ms
    QTimer* _thumb_timer; // single-shot, 280 ms until the timeline's view first moves, 90 ms from then on

    // ---- Reverse playback ----
    int rev_i = 0;
    bool play_rev = false;

    // ---- Preview proxy ----
    std::optional<QString> proxy_path;

    // ---- Trim history ----
    int _hist_i = -1;
    bool _restoring = false;

    // ---- Output column ----
    // The column: presets, the custom size, rate and quality, the readout and the three foot buttons.
    QFrame* _build_sidebar();
    // A large foot button: icon and text, and a key hint when given.
    widgets::KeyButton* _foot_button(const QString& kind, const QString& text, bool primary,
                                     const QString& hint = QString());
    // The size list for the open clip: its own size, the smaller standard heights, Custom.
    void _fill_dim_combo();
    QString _preset_default() const;
    void _pick_preset(const QString& key);
    void _clear_preset();
    // Writes `st` into the controls without their handlers taking it for an edit.
    void _sync_controls();
    void _on_dim_combo(int index);
    void _on_size_typed(const QString& side_name);  // "w" or "h"
    void _on_fps_slider(int index);
    void _on_quality_slider(int value);
    // Hands the grade to the view again, which redraws its held frame at the new output size.
    void _ve_lai_khung_xem();
    // Recomputes the readout and the foot buttons' states.
    void _sync_readout();
    // The clip board's entries: a GIF copied from the cut page, a GIF made by a batch job, and the shared adding.
    void _remember_clip(const QString& path);
    void _ghi_clip_lo(const QString& path, const encoder::Settings& job, double seconds);
    void _them_clip(const QString& path, const QString& spec);

    std::optional<QString> preset_key;  // absent while the values are the user's own
    encoder::Settings st;
    bool _syncing = false;
    QFrame* side;
    QList<widgets::PresetCard*> cards;
    widgets::HopChon* cmb_dim;
    widgets::ONhap* ed_w;
    widgets::ONhap* ed_h;
    widgets::SliderRow* sl_fps;
    widgets::SliderRow* sl_q;
    QHash<QString, QLabel*> rows;  // "range", "dur", "speed", "est": the readout's value labels
    widgets::ThanhChay* bar_export;
    widgets::KeyButton* btn_copy;
    widgets::KeyButton* btn_export;
    widgets::KeyButton* btn_board;

    // ---- Adjust column ----
    grade::Grade grade;
    QTimer* _grade_hen;  // single-shot, 16 ms
    QFrame* grade_panel;

    // ---- Export flows ----
    void export_gif();
    // Puts a GIF of the cut on the clipboard, optionally also on the board, then runs `after`.
    void copy_gif(const std::function<void()>& after = {}, bool to_board = false);
    // Builds the preview GIF, or reuses it while nothing changed, then runs `then`.
    void make_gif(const std::function<void()>& then);
    void capture_frame();
    // Cancels the running build at once, leaving the worker to wind down on its own.
    void _huy_ngay();
    // Everything that would make a different GIF, as one text.
    QString _preview_key() const;
    // The preview file holds the GIF of the current cut.
    bool _preview_fresh() const;
    void _invalidate_preview();
    void _finish_gif(bool to_board);
    void _start_render(const QString& destination, const std::function<void()>& then, bool preview);
    // The foot buttons while a build runs: Copy becomes Cancel, the others wait.
    void _dat_nut_chay(bool running);
    void _on_render_progress(int percent);
    void _on_render_done(qint64 size, const std::function<void()>& then, bool preview);
    void _on_render_failed(const QString& message);
    void _on_render_cancelled();
    void _end_render();
    void _finish_export(qint64 size);

    std::shared_ptr<ExportThread> export_thread;
    QList<std::shared_ptr<ExportThread>> _bo_lai;  // cancelled workers that may still be winding down
    QString _preview_path;  // preview.gif in the cache folder
    std::optional<QString> _preview_done;
    std::optional<QString> _clipboard_file;
    std::optional<QString> _render_key;  // the preview key when the last render started

    // ---- Clip board ----
    QList<board::Clip> clips;  // oldest first
    QFrame* board;

    // ---- Batch ----
    bool _lo_board = false;
    QFrame* batch;

    // ---- Column layout ----
    int _right_w = RIGHT_W;
    int _fetch_w = FETCH_W;
    QWidget* _sap_an = nullptr;   // the column sliding out, hidden when its slide ends
    QList<QWidget*> _sap_an_tang;  // the tiers to hide with it
    QVariantAnimation* _truot_may = nullptr;
    QHash<QWidget*, QPair<int, int>> _truot_goc;  // a sliding column's own minimum and maximum width
    QWidget* fetch_panel;  // the internal channel's download column: empty here
    QWidget* trans;        // the internal channel's transitions column: empty here

    // ---- Top bar and status chip ----
    // Shows the status chip with a text in a tone ("ok", "busy", "bad"); an empty text hides it.
    void set_status(const QString& text, const QString& tone = QStringLiteral("busy"));
    // A transparent row of widgets with no margins.
    QWidget* _bar_group(const QList<QWidget*>& widgets, int spacing = 3);

    widgets::DragBar* top_bar;
    QFrame* lbl_status;  // the chip
    QFrame* _status_dot;
    QLabel* _status_text;
    QToolButton* btn_grade_tgl;
    QToolButton* btn_side_tgl;
    QToolButton* btn_board_tgl;
    QToolButton* btn_gear;

    // ---- Clip strip ----
    // Fits the clip name into the strip's free room, elided in the middle.
    void _place_overlay();

    QFrame* clip_strip;
    QLabel* lbl_file;
    QLabel* lbl_meta;
    std::optional<QString> _clip_name;  // the open clip's whole name, once one was named

    // ---- Bottom bar: trim and zoom ----
    // A trim button: amber icon, text and key hint.
    widgets::KeyButton* _trim_button(const QString& kind, const QString& text, const QString& key,
                                     const QString& tip);

    QFrame* _thanh_cat;
    widgets::KeyButton* btn_in;
    widgets::KeyButton* btn_out;
    widgets::KeyButton* btn_reset;
    QToolButton* btn_zoom_fit;
    QToolButton* btn_zoom_out;
    QSlider* sl_zoom;
    QToolButton* btn_zoom_in;

    // ---- Focus regions ----
    struct Vung {
        QLatin1StringView name;
        QWidget* (*widget)(const MainWindow& window);
    };
    // The regions in the order a press looks for them: the side columns' tiers first, the cut column last.
    static const QList<Vung>& VUNG();
    static const QStringList& VUNG_XUAT();  // the regions that are export targets

    // Chooses a region: outlines it, and when it is an export target makes it the one the readout describes.
    void _dat_vung(const QString& name);
    // The region holding a widget of this window; none for other objects and for dialogs.
    std::optional<QString> _vung_cua(QObject* object) const;

    QString _vung = QStringLiteral("xem");  // the chosen region
    QString _dich = QStringLiteral("xem");  // the export target
    QHash<QString, widgets::VongSang*> _vong;

    // ---- Feedback: toast and progress pill ----
    void toast(const QString& text, int duration_ms = 2200);
    void _place_toast();
    void _place_pill();
    void _bat_pill();
    void _ve_lai_pill();
    void _tat_pill();

    QLabel* lbl_toast;
    widgets::TheDangChay* pill;
    int _pill_pct = 0;
    QTimer* _toast_timer;

    // ---- Mode ----
    QString _che_do = QStringLiteral("gif");  // the internal channel's edit mode never starts here

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _make_timers();
    QWidget* _build_top_bar();
    QWidget* _build_cut_page();
    QWidget* _build_cut_column();
    QFrame* _build_clip_strip();
    QFrame* _build_bottom_bar();
    QSplitter* _build_stack_column(const QList<QWidget*>& tiers);
    void _build_feedback(QWidget* central);
    void _build_regions();
};

}  // namespace app
