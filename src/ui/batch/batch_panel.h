// The batch column: a queue of whole videos that become GIFs one after another with the window's current export
// settings. It encodes nothing itself: it keeps the queue and its order and asks the window to run each job, since
// only the window knows the settings. One job runs at a time because one GIF build already fills the processor.
#pragma once

#include "job.h"

#include <QFrame>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QMimeData;

namespace widgets {
class KeyButton;
class NutSort;
}  // namespace widgets

namespace batch {

class AnhThread;

class BatchPanel : public QFrame {
    Q_OBJECT

public:
    // The file endings a drop accepts, compared without regard to case.
    static const QStringList& KINDS();
    // The orders offered: the settings key's value and the label's text key.
    static const QList<std::pair<QString, QString>>& SORTS();

    using ButtonFactory = std::function<widgets::KeyButton*(const QString& kind, const QString& text, bool primary)>;
    explicit BatchPanel(const ButtonFactory& make_button, QWidget* parent = nullptr);
    ~BatchPanel() override;

    // Adds the videos not yet in the queue, sorts, and asks for their thumbnails.
    void them(const QStringList& paths);
    // The Clear button: the finished and failed jobs go; when there are none, everything but a running job.
    void don();
    // Hands the first waiting job to the window, or stops when none is left.
    void chay_tiep();
    void bao_tien_do(const QString& path, int percent);
    // Ends a job, failed when `loi` is not empty; a running queue goes on with the next job.
    void bao_xong(const QString& path, const QString& ra, const QString& loi);
    // Stops the queue: the running job waits again, at 0 %.
    void dung_han();
    int cho_chay() const;
    bool dang_chay() const { return _dang_chay; }
    // Stops the thumbnail worker, waiting for it at most 1.5 s; the window calls it when it closes.
    void dong_luong();

    const QList<Job>& jobs() const { return _jobs; }
    QListWidget* list() const { return _list; }
    QLabel* counter() const { return _counter; }
    widgets::KeyButton* clear_button() const { return _clear; }
    widgets::NutSort* sort_button() const { return _sort; }
    // The local video files of a drag, or none when it carries no video.
    static QStringList _videos_in(const QMimeData* data);

signals:
    void xin_chay(const QString& path);
    void doi_khac();
    void vua_tha();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Job* _job(const QString& path);
    void _xep();
    void _ve_lai();
    void _ve_dong(int row);
    void _rebuild_rows();
    // Takes the order of the rows after the user dragged one.
    void _theo_hang();
    void _xin_anh();
    void _co_anh(const QString& video, const QImage& picture);
    void _place_empty();

    QList<Job> _jobs;
    bool _dang_chay = false;
    QHash<QString, QImage> _anh;  // video → its thumbnail (null: none could be made)
    QSet<QString> _da_thu;        // videos whose thumbnail was asked for already
    std::unique_ptr<AnhThread> _anh_thread;

    QListWidget* _list;
    QLabel* _empty;
    QLabel* _counter;
    widgets::KeyButton* _clear;
    widgets::NutSort* _sort;
};

}  // namespace batch
