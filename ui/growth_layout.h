#pragma once

// A layout that puts every widget exactly at its rectangle for the window's
// default size, and moves the edges marked as following by the window's growth
// past that size: an edge that follows fully moves by all of it, one that
// follows by half by half of it. So at the default size the form stands as
// drawn, pixel for pixel, and a larger window widens what is meant to grow
// while the controls beside it move along.

#include <QLayout>
#include <QRect>
#include <QSize>

#include <vector>

// How far each edge of a widget moves with the window's growth: 0 stays, 1
// moves by the whole growth (width for left and right, height for top and
// bottom), 0.5 by half of it.
struct EdgeFollow {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    static EdgeFollow none() { return {}; }
    // Keeps its size and moves by the whole growth to the right, down, or both.
    static EdgeFollow move(bool right, bool down) {
        const double x = right ? 1 : 0, y = down ? 1 : 0;
        return {x, y, x, y};
    }
};

// The rectangle at a growth of the window (never negative).
QRect grown_rect(const QRect& default_rect, const EdgeFollow& follow, const QSize& growth);

class GrowthLayout : public QLayout {
public:
    // `window_default` is the top-level window's default size; the growth is
    // how much larger the window is.
    GrowthLayout(QWidget* parent, QSize window_default);
    ~GrowthLayout() override;

    // Lays `widget` out at `default_rect`, its edges following as given.
    void place(QWidget* widget, const QRect& default_rect, EdgeFollow follow = {});

    // How much larger the window is than its default size, in each direction.
    QSize growth() const;

    // An item added without a place stays where it stands now.
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    // The bounding box of the default rectangles.
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Placed {
        QLayoutItem* item;
        QRect default_rect;
        EdgeFollow follow;
    };
    std::vector<Placed> placed;
    QSize window_default;
};
