// The picture adjustments of a clip and the one function that applies them. The preview, the frame
// capture and the export all grade through `render`, so the GIF is exactly the picture the user saw.
// Every function here may run on any thread; the only shared state is the colour-table cache.
#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <tuple>

namespace grade {

struct Grade {
    int exposure = 0;    // stops: +100 is +1.5
    int contrast = 0;    // around mid-grey
    int highlight = 0;   // upper half of the tones
    int shadow = 0;      // lower half of the tones
    int temp = 0;        // positive is warmer: more red, less blue
    int tint = 0;        // positive is towards magenta, negative towards green
    int saturation = 0;  // −100 is grey, +100 doubles the distance from grey
    int zoom = 100;      // percent
    int off_x = 0;       // percent of the source width
    int off_y = 0;       // percent of the source height
    int rotate = 0;      // degrees, clockwise on screen
    double crop_l = 0.0;  // percent of the width cut from the left
    double crop_r = 0.0;
    double crop_t = 0.0;  // percent of the height cut from the top
    double crop_b = 0.0;

    // The fifteen fields in declared order: equal keys make equal pictures.
    using Key = std::tuple<int, int, int, int, int, int, int, int, int, int, int, double, double, double, double>;

    bool flat_colour() const;
    bool flat_crop() const;
    bool flat_geom() const;
    bool flat() const;

    void reset();
    // The default of the field called `name`; 0 for a name that is not a field.
    static double default_of(const QString& name);
    Grade copy() const { return *this; }
    Key key() const;

    // The crop window in fractions of the source (x, y, width, height); never narrower than 0.05.
    QRectF crop_box() const;
    // Sets the four crop fields from a window in fractions, in whole percent.
    void set_crop_box(double x, double y, double w, double h);
    // A crop blackens the cut parts and never changes the output frame's size.
    QSize out_size(int w, int h) const { return {w, h}; }
};

// Geometry, then colour. Output width and height 0 mean the image's own size. A flat grade gives back
// `image` itself; otherwise a new image. Never changes `image`.
QImage render(const QImage& image, const Grade& grade, int out_w = 0, int out_h = 0);

// Crop window, rotation, zoom, offset and scaling to the output size, black outside; 32-bit RGB.
QImage paint_geom(const QImage& image, const Grade& grade, int out_w = 0, int out_h = 0);

// Light and colour on a private 32-bit RGB copy; `image` itself when the colour fields are all 0.
QImage paint_colour(const QImage& image, const Grade& grade);

}  // namespace grade
