// The picture in the middle of the cut page: the current frame letterboxed and graded exactly as the export
// will grade it, the interactive crop box, the shutter flash after a saved frame, and the main drop target for
// video files. It never decodes: the clip control hands it frames, the adjust column hands it the grade.
#pragma once

#include "core/grade/grade.h"

#include <QImage>
#include <QLatin1StringView>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>

class QMimeData;
class QVariantAnimation;

namespace widgets {

class VideoView : public QWidget {
    Q_OBJECT

public:
    static constexpr int XEM_W = 1600;     // widest raw frame kept for display and grading
    static constexpr int XEM_NHANH = 640;  // width of the copy graded while a slider is dragged
    static constexpr int GRIP = 5;         // half the side of a crop handle
    static constexpr QLatin1StringView BOARD_DRAG{"application/x-vellumo-board-clip"};

    explicit VideoView(QWidget* parent = nullptr);

    // Shows a frame (a null image shows the placeholder); it is shrunk and graded once, here.
    void set_image(const QImage& image);
    // Grades with the caller's record from now on, and regrades the held frame at once. The view writes the
    // crop box into that record while the user drags it, so the record must outlive the view.
    void set_grade(grade::Grade& grade);
    // Fast mode grades a small copy, so regrading keeps up with a dragged slider.
    void set_nhanh(bool on);
    // Crop mode shows the whole ungraded-geometry frame under a draggable crop box.
    void set_crop_mode(bool on);
    // Restarts the ring that tells a frame was saved.
    void flash();

    const QImage& raw() const { return _raw; }
    const QImage& raw_nhanh() const { return _raw_nhanh; }
    const QImage& image() const { return _image; }
    const grade::Grade& current_grade() const { return *_grade; }
    bool nhanh() const { return _nhanh; }
    bool crop_mode() const { return _crop_mode; }
    bool drag_active() const { return _drag_active; }
    double flash_strength() const { return _flash; }
    const QString& grip() const { return _grip; }

    // An image no wider than `width`; a wider one scaled down smoothly, keeping its aspect.
    static QImage _thu_lai(const QImage& image, int width);
    // Where the cooked image is drawn: letterboxed and centred, enlarged when small; the whole view without one.
    QRectF _fit_rect() const;
    // The grade's crop box on screen.
    QRectF _box_rect() const;
    // The crop grip under a point: a corner, an edge, "in" or "".
    QString _hit(const QPointF& point) const;
    // The crop box (normalised) after dragging `grip` by a fraction of the picture, from the box at the press.
    static QRectF _dragged_box(const QRectF& box, const QString& grip, double dx, double dy);
    // The local file a drag offers: the first local file among its URLs; none for a drag from the clip board.
    static std::optional<QString> _drop_path(const QMimeData* data);

signals:
    void fileDropped(const QString& path);
    void cropChanged();
    void cropClosed(bool keep);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    const QImage& _nguon() const;
    QImage _cooked(const QImage& image) const;
    void _recook();

    void _paint_placeholder(QPainter& painter) const;
    void _paint_crop(QPainter& painter) const;
    void _paint_rings(QPainter& painter) const;

    QImage _raw;
    QImage _raw_nhanh;  // only in fast mode
    QImage _image;      // what is painted
    grade::Grade _flat;
    grade::Grade* _grade = &_flat;
    bool _nhanh = false;
    bool _crop_mode = false;
    QString _grip;
    std::optional<QPoint> _grab_at;
    std::optional<QRectF> _grab_box;
    bool _drag_active = false;
    double _flash = 0.0;
    QVariantAnimation* _flash_anim;
    const QString _text_drop;
    const QString _text_kinds;
};

}  // namespace widgets
