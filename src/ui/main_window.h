// The application's one window. Its members are grouped here by the concern that owns their meaning: public what the
// window's flows and the objects beside it share, private what only the concern's own flows use; each concern's
// methods live in a file of their own (main_window.cpp builds the frame, top_bar.cpp, clip_strip.cpp,
// bottom_bar.cpp, cut_page.cpp, focus_regions.cpp and feedback.cpp the rest).
#pragma once

#include "core/export/encoder.h"
#include "core/export/export_thread.h"
#include "core/grade/grade.h"
#include "core/av/media.h"
#include "core/preview/playback.h"
#include "core/preview/proxy.h"
#include "core/preview/reverse.h"
#include "core/preview/thumbs.h"
#include "ui/board/clipboard_panel.h"
#include "ui/cut/cut_model.h"
#include "ui/main_window_parts.h"

#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace app {

class MainWindow : public QMainWindow {
    Q_OBJECT

    // First of all members: the window's references into it below are bound as the window is made.
    CutModel _cut;

public:
    MainWindow();
    ~MainWindow() override;

    // ---- The cut ----
    // What the window shows and edits lives in the model; its regions follow `changed` (_on_cut_changed). The
    // names below are the model's members under the names the window's flows have always used.
    std::optional<media::MediaInfo>& info = _cut.info;
    media::PtsTable& pts = _cut.pts;
    encoder::Settings& st = _cut.st;
    std::optional<QString>& preset_key = _cut.preset_key;
    grade::Grade& grade = _cut.grade;
    using EditState = CutModel::EditState;
    QList<EditState>& _history = _cut.history;
    int& _hist_i = _cut.hist_i;
    // The model itself, for the flows outside the window that describe or edit the cut.
    CutModel& cut() { return _cut; }
    const CutModel& cut() const { return _cut; }

    // ---- Frame ----
    static constexpr int RIGHT_W = 416;      // starting width of the right column
    static constexpr int TRUOT_MS = 220;     // duration of a column slide
    static constexpr int PILL_LE = 16;       // inset of the progress pill from the video's corner
    static constexpr double SCRUB_INTERVAL = 0.03;
    static constexpr double ZOOM_STEP = 1.6;
    static constexpr int ZOOM_W = 108;       // width of the timeline zoom slider

    // Restores the window when maximised, maximises it otherwise.
    void _zoom_window();

    QStackedWidget* stack;
    QWidget* khung_xem;  // the cut column: clip strip, video, transport, timeline, bottom bar
    QSplitter* _body;
    QSplitter* _left;
    QSplitter* _right;
    widgets::VideoView* video;
    _ChongDai* _dai;
    widgets::Timeline* timeline;

    // ---- Clip control ----
    // The Open command: a file dialog in the open clip's folder (else the home folder), then load.
    void open_dialog();
    // Opens `path` as the clip of the cut page. A missing path only gets a toast; a file that cannot be read gets
    // an alert, and the clip that was open stays open, paused.
    void load(const QString& path);
    // The timeline's view moved: thumbnails follow soon, coalesced.
    void _thumbs_soon();
    // Has the thumbnail worker make the tiles the timeline misses, best first.
    void _start_thumbs();
    // The file the thumbnails and the reverse cache read: the proxy in use if it exists, else the source.
    QString _view_source() const;
    // The size the view decodes at: its physical width within 960 … 1920, never wider than the source.
    QSize _decode_size() const;
    void _start_proxy();
    void _stop_proxy();
    // Moves the view onto a finished proxy whose frame table matches the source's.
    void _use_proxy(const QString& path);

    media::PtsTable view_pts;
    std::int64_t total = 0;
    std::int64_t current_frame = 0;
    std::unique_ptr<PlaybackEngine> engine;
    std::unique_ptr<ThumbThread> _thumbs;
    QSet<int> _thumb_jobs;     // tiles given to that worker
    QTimer* _thumb_timer;      // single-shot, 280 ms until the timeline's view first moves, 90 ms from then on

    // ---- Transport ----
    // With the reverse setting on, toggle_play and _on_tick hand over to reverse playback.
    void seek(std::int64_t frame);
    void step(std::int64_t delta);
    void toggle_play();
    void _stop_playback();
    void _pause_for_scrub();
    void _end_scrub();
    void _set_loop(bool on);
    void _set_speed(double speed);
    // The clip's frame rate, 25 without a clip.
    double _fps() const;
    // "00:00:00": hours, minutes and whole seconds of a frame.
    QString _tc(std::int64_t frame) const;
    int _play_interval() const;
    double _catchup_gap() const;
    void _on_tick();
    void _pump_frames();
    void _set_current(std::int64_t frame);
    void _sync_speed_menu();

    int gen = 0;
    bool playing = false;
    bool loop = true;
    int _pump_idle = 0;
    bool _dragging = false;
    double _last_seek_at = 0.0;
    std::optional<std::int64_t> _pending_seek;
    double _play_t0 = 0.0;
    std::int64_t _play_from = 0;
    QTimer* play_timer;  // repeating; its interval is set when playback starts
    QTimer* pump_timer;  // repeating, 8 ms

    // ---- Reverse playback ----
    // What a reverse cache was built for: the view's source, IN and OUT.
    struct RevKey {
        QString path;
        int in_f = 0;
        int out_f = 0;
        bool operator==(const RevKey&) const = default;
    };
    void _set_reverse(bool on);
    // Plays IN→OUT backwards from the cache, building it first when it does not fit the range.
    void _play_reverse();
    void _tick_reverse();
    void _drop_reverse();
    void _start_reverse_timer();
    RevKey _rev_key() const;

    std::unique_ptr<ReverseCache> rev;
    std::optional<RevKey> rev_key;
    std::int64_t rev_i = 0;
    bool play_rev = false;

    // ---- Preview proxy ----
    std::optional<QString> proxy_path;
    std::unique_ptr<ProxyBuilder> _proxy_thread;

    // ---- Trim history ----
    void mark_in();
    void mark_out();
    void clear_trim();
    void _reset_trim();  // the Clear button
    void undo();
    void redo();
    // Records the edit state unless it is the one already at the cursor; a new entry cuts the redo branch.
    void _push_history();
    // The history of a freshly opened clip: its one current state.
    void _reset_history();
    void _on_trim_changed();
    EditState _edit_state() const;
    void _apply_state(const EditState& state);

    bool _restoring = false;  // an undo or redo is applying a state: nothing records meanwhile

    // ---- Timeline zoom ----
    void zoom_in();
    void zoom_out();
    void zoom_reset();
    void _on_zoom_slider(int value);
    void _apply_zoom(double zoom);
    // The slider is logarithmic in the zoom, 0 … 100 between the whole clip and the timeline's deepest zoom.
    int _zoom_to_slider(double zoom) const;
    double _slider_to_zoom(int value) const;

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
    // One slider row of the light and colour cards: the grade field, its card's title and its label.
    struct GradeRow {
        QLatin1StringView field;
        QLatin1StringView group_key;
        QLatin1StringView label_key;
    };
    static const QList<GradeRow>& GRADE_ROWS();

    // Builds the column, hidden, and the handlers of its controls.
    QFrame* _build_grade_panel();
    void _toggle_grade(bool on);
    // Stores a control's value into the grade field, truncated toward zero.
    void _grade_set(const QString& field, double value);
    void _grade_reset_one(const QStringList& fields);
    // A slider or number box is held (fast drawing) or was let go (full quality).
    void _grade_keo(bool held);
    void _toggle_crop_drag(bool on);
    void _crop_dragged();
    void _crop_closed(bool keep);
    void reset_grade();
    // Runs after every change: controls in line, one redraw per 16 ms burst.
    void _grade_changed();
    void _grade_ve();
    // Brings every control in line with the grade without emitting anything.
    void _sync_grade();

    QTimer* _grade_hen;  // single-shot, 16 ms
    QFrame* grade_panel;
    QCheckBox* chk_crop;

    // ---- Export flows ----
    void export_gif();
    // Puts a GIF of the cut on the clipboard, optionally also on the board, then runs `after`.
    void copy_gif(const std::function<void()>& after = {}, bool to_board = false);
    // Builds the preview GIF, or reuses it while nothing changed, then runs `then`.
    void make_gif(const std::function<void()>& then);
    void capture_frame();
    // Cancels the running build at once, leaving the worker to wind down on its own.
    void _huy_ngay();
    // The preview file holds the GIF of the current cut.
    bool _preview_fresh() const;
    void _invalidate_preview();
    void _finish_gif(bool to_board);
    void _start_render(const QString& destination, const std::function<void()>& then, bool preview);
    // The foot buttons while a build runs: Copy becomes Cancel, the others wait.
    void _dat_nut_chay(bool running);

    std::shared_ptr<ExportThread> export_thread;
    QList<std::shared_ptr<ExportThread>> _bo_lai;  // cancelled workers that may still be winding down
    QString _preview_path;  // preview.gif in the cache folder
    std::optional<ExportJob> _preview_done;  // the job the preview file was made for
    std::optional<QString> _clipboard_file;

    // ---- Clip board ----
    // The Board button: builds the GIF of the cut, copies it, adds it to the board and opens the board.
    void show_board();
    // Refills the board from the list and shows it, sliding the right column in when it was hidden.
    void _open_board();
    // Puts a board GIF on the system clipboard again.
    void _board_copy(const board::Clip& clip);
    // Saves a copy of a board GIF where the user picks. Taken by value: the board may be rebuilt, and the list
    // change, while the save dialog is up.
    void _board_save(board::Clip clip);
    // Takes a GIF off the board and deletes its temporary file.
    void _board_remove(const board::Clip& clip);
    void _board_clear();

    QList<board::Clip> clips;  // every GIF sent to the board in this run, oldest first, no path twice
    board::ClipboardPanel* board;

    // ---- Batch ----
    void _batch_chay(const QString& path);
    void _batch_xong(const QString& job, const QString& written, const QString& error, const ExportJob& run);
    void _batch_dung();

    bool _lo_board = false;  // results of the running queue go to the board
    std::shared_ptr<ExportThread> _batch_thread;
    batch::BatchPanel* batch;

    // ---- Column layout ----
    // Recomputes the three column widths: the right column exactly _right_w, the spare width to the cut column.
    void _fit_body(bool slide = false);
    // Shows the right column when one of its tiers is on, shares its height among them, then fits the body.
    void _fit_right(bool slide = false);
    // The left column holds the internal channel's download and batch tiers: nothing to fit or toggle here.
    void _fit_left(bool slide = false);
    void _toggle_fetch(bool on);
    void _toggle_batch(bool on);
    // Slides the two outer columns to their target widths; the cut column takes what they leave.
    void _truot(const QList<int>& target);
    // Hides one tier of a column; the last one slides the column out first and is hidden with it at the end.
    void _giau_tang(QWidget* tier, QSplitter* column, const QList<QWidget*>& tiers,
                    void (MainWindow::*fit)(bool));
    void _toggle_side(bool on);
    void _toggle_board(bool on);
    // A column edge dragged by the user, outside a slide, sets the width the column comes back at.
    void _remember_board_width();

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

    QFrame* lbl_status;  // the chip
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

    // ---- Menus and keys ----
    // The window-wide single-key shortcuts.
    void _install_shortcuts();
    // The Copy item: the selected text of a text field, else the GIF.
    void _copy_shortcut();
    // A wrapper that runs `operation` only while no single-line text field has the keyboard focus, so that a
    // key typed into a number field enters its character instead of running a command.
    std::function<void()> _guarded(std::function<void()> operation) const;

    QAction* act_crop_drag = nullptr;    // follows the adjust column's crop box
    QAction* act_grade_reset = nullptr;  // available while some adjustment differs from its default
    QAction* act_col_side = nullptr;     // the column items follow their top-bar toggles
    QAction* act_col_grade = nullptr;
    QAction* act_col_board = nullptr;

    // ---- Preferences ----
    // Builds the preferences dialog anew and runs it, on the page of that section key ("out" when unknown
    // keys fall back to the first section).
    void show_prefs(const QString& page = QStringLiteral("out"));
    // A settings card with its title and, when given, its description; its layout takes the card's controls.
    static std::pair<QFrame*, QVBoxLayout*> _pref_card(const QString& title, const QString& description = {});
    // An empty page; its layout gets the cards, then a stretch.
    static std::pair<QWidget*, QVBoxLayout*> _prefs_page();
    void _set_default_preset(const QString& key);
    void _pick_language(const QString& code);
    // Starts a new copy of the program, then quits this one. False when the new copy could not start.
    bool _relaunch();

    // ---- Update flows ----
    void check_update(bool manual);
    void _on_update_result(const QVariant& found, const QString& error, bool manual);
    void _install_update(const QString& url);
    void _on_install_done();
    void _on_install_failed(const QString& message);
    // Ends the whole program, also from inside a modal dialog.
    void _quit_after_update();

    QPointer<QLabel> _update_label;  // the Preferences "Updates" page's state label, while it is open

    // ---- Closing ----
    // Empties the cache folder of previews, copies, board GIFs and proxies; clears the clipboard when it holds one.
    void _cleanup_on_quit();
    // Removes cache files left more than a day ago by a run that crashed or was killed.
    void _sweep_cache();

    // ---- Mode ----
    QString _che_do = QStringLiteral("gif");  // the internal channel's edit mode never starts here

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The window's tests read a few of the controls and states below (tests/ui/window_internals.h).
    friend struct WindowInternals;

    // What only the window's own flows use, in the same sections as above.
    // ---- The cut ----
    // The one listener: every region that shows part of the cut is brought in line with what changed.
    void _on_cut_changed(CutModel::Changes what);

    // ---- Frame ----
    static constexpr int FETCH_W = 320;      // starting width of the left column
    static constexpr int MIN_CUT_W = 460;    // the cut column never gets narrower
    QFrame* transport;   // the transport bar's row

    // ---- Clip control ----
    // After a double click outside a text field that has the focus, the video takes it, so single keys work.
    void _refocus_on_double_click(QObject* watched);
    double _thumb_step = 0.0;  // the tile grid of the tiles given to the thumbnail worker

    // ---- Transport ----
    // The engine was sent a seek whose frame has not come yet. The pump keeps waiting for it (an exact seek deep
    // into a long GOP takes seconds), and playback does not jump again before it came.
    bool _awaiting_frame = false;
    QLabel* lbl_tc;
    QLabel* lbl_total;
    QToolButton* btn_to_in;
    QToolButton* btn_prev;
    QToolButton* btn_play;
    QToolButton* btn_next;
    QToolButton* btn_to_out;
    QToolButton* btn_loop;
    QToolButton* btn_reverse;
    QToolButton* btn_speed;
    QToolButton* btn_grab;
    QMenu* _speed_menu;

    // ---- Output column ----
    // The preset cards and the size list show the preset the settings follow, or Custom.
    void _show_preset();
    // The "fit under" row (fit_under.cpp): a size the GIF must stay under, kept in the settings.
    void _build_fit_row(QVBoxLayout* rows);
    void _on_fit_combo(int index);
    void _on_fit_typed();
    // Shows the stored limit in the row; the typed field only while the limit is not one of the list's.
    void _sync_fit();
    SizePrediction* _prediction = nullptr;  // the readout's file size (size_prediction.h)
    widgets::HopChon* cmb_fit;  // off, the common limits, a typed one
    widgets::ONhap* ed_fit;     // the typed limit: "12M", "800K", bytes

    // ---- Adjust column ----
    QHash<QString, widgets::SliderRow*> _grade_rows;    // field → its slider row
    QHash<QString, widgets::ScrubEdit*> _grade_scrubs;  // off_x, off_y → their number boxes
    QPushButton* btn_grade_reset;
    QLabel* lbl_grade_size;

    // ---- Export flows ----
    // Makes a started worker of `job` the window's build: its signals to the render handlers, the pill from
    // `percent`, Cancel.
    void _watch_render(const std::shared_ptr<ExportThread>& worker, const ExportJob& job,
                       const std::function<void()>& then, bool preview, int percent = 0);
    // Export's last step once the preview GIF is the cut's: the file copied where the user asked.
    void _export_preview_to(const QString& path);
    // Takes over the build ahead when it makes the cut's job, as the window's preview build with `then` as its
    // follow-up; false when there is none.
    bool _wait_for_ahead(const std::function<void()>& then);
    void _on_render_progress(int percent);
    void _on_render_done(qint64 size, const std::function<void()>& then, bool preview);
    void _on_render_failed(const QString& message);
    void _on_render_cancelled();
    void _end_render();
    void _finish_export(qint64 size);
    std::optional<ExportJob> _render_job;    // the job of the last render started
    AheadBuild* _ahead = nullptr;            // the GIF built while the cut rests (ahead_build.h)

    // ---- Batch ----
    // What a batch job runs: the whole video with the window's settings fitted to it; none for a video that
    // cannot be read.
    std::optional<ExportJob> _batch_job(const QString& path) const;
    // The Export and Board buttons run or stop the queue while it is the export target; true when they did.
    bool _batch_takes_export();
    bool _batch_takes_board();

    // ---- Column layout ----
    // Shows or hides one tier of the right column, sliding the column in or out when it has to.
    void _toggle_tier(QWidget* tier, bool on);
    QList<int> _truot_dich;  // where the running slide goes
    QHash<QWidget*, QWidget*> _bong;  // the snapshot over each column sliding out

    // ---- Top bar ----
    widgets::DragBar* top_bar;
    QFrame* _status_dot;
    QLabel* _status_text;

    // ---- Clip strip ----
    std::optional<QString> _clip_name;  // the open clip's whole name, once one was named

    // ---- Preferences ----
    // The dialog itself, not yet shown.
    QDialog* _make_prefs(const QString& page);

    // ---- Update flows ----
    std::shared_ptr<UpdateSignals> _update_signals;  // the carrier of the running check or install
    bool _checking = false;

    // ---- Building ----
    void _make_timers();
    QWidget* _build_top_bar();
    QWidget* _build_cut_page();
    QWidget* _build_cut_column();
    QFrame* _build_clip_strip();
    QFrame* _build_bottom_bar();
    QFrame* _build_transport();
    QSplitter* _build_stack_column(const QList<QWidget*>& tiers);
    void _build_feedback(QWidget* central);
    void _build_regions();
    void _wire_columns();
    void _wire_board();
    void _show_tier(QWidget* tier, void (MainWindow::*fit)(bool));
    void _end_truot();
    QHBoxLayout* _build_position_row();
    void _build_menubar();
    void _arm_update_check();
};

}  // namespace app
