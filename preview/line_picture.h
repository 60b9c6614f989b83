#pragma once

// A picture of a line on paper in the writer's view (far side up, -x to the
// right, so the first character is at the top of the strip), as the arm has
// confirmed it: strokes written in ink (as dark as it is expected to lie), the stroke being drawn
// highlighted, strokes to come pale. Drawn as vectors at the device's pixel size; the strokes
// already written are kept in a picture of their own, so an update draws only the strokes whose
// state changed.

#include "planning/line_ink.h"

#include <QColor>
#include <QImage>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <vector>

class QPainter;

// How far the arm has written a line.
struct LineProgress {
    int character = 0;    // the character under way; those before it are written
    int confirmed = 0;    // its paths the arm has reported completed
    bool writing = false; // its paths are going out: the next stroke is being drawn

    // The whole line written.
    static LineProgress done(int characters) { return {characters, 0, false}; }
    bool operator==(const LineProgress& o) const {
        return character == o.character && confirmed == o.confirmed && writing == o.writing;
    }
};

struct PreviewColours {
    QColor background{103, 128, 158}; // the picture frame's own colour
    QColor paper{248, 244, 232};
    QColor ink{24, 22, 20};
    QColor current{200, 48, 32};
    QColor pale{214, 208, 194};
};

class LinePicture {
public:
    // Fits the line's strip into `logical_size` (centred), drawn at `pixel_ratio`
    // device pixels per logical pixel.
    LinePicture(LineInk line, QSize logical_size, qreal pixel_ratio = 1,
                PreviewColours colours = {});

    // Moves the picture to this progress; only the strokes that changed are drawn.
    void set_progress(const LineProgress& progress);
    const LineProgress& progress() const { return progress_; }

    // Draws the picture with its top-left corner at `at` (logical pixels).
    void paint(QPainter& painter, QPointF at = {}) const;
    // The picture as one image of device pixels (its device pixel ratio set).
    QImage image() const;

    // Paper coordinates to device pixels of the picture.
    const QTransform& paper_to_pixels() const { return view_; }
    QSize logical_size() const { return logical_size_; }
    qreal pixel_ratio() const { return pixel_ratio_; }
    int stroke_count() const { return static_cast<int>(shapes_.size()); }

private:
    // One stroke's ink as device-pixel shapes: a disc at each end of every piece
    // and the band between them.
    struct StrokeShape {
        std::vector<QPolygonF> bands;
        std::vector<QRectF> discs;
    };
    void draw(QPainter& painter, const StrokeShape& shape, const QColor& colour) const;
    void rebuild();
    // Strokes written (flat, in writing order) at a progress.
    int written_strokes(const LineProgress& progress) const;

    LineInk line_;
    QSize logical_size_;
    qreal pixel_ratio_;
    PreviewColours colours_;
    QTransform view_;
    QRectF strip_px_;
    // A written stroke's colour: the ink as dark as the stroke is expected to lie.
    QColor ink_colour(int stroke) const;

    std::vector<StrokeShape> shapes_; // every stroke of the line, flat
    std::vector<double> densities_;   // each stroke's expected density, flat
    std::vector<int> first_stroke_;   // flat index of each character's first stroke
    QImage base_;                     // background, paper, pale strokes and those written in ink
    int inked_ = 0;
    LineProgress progress_;
};
