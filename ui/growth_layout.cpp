#include "ui/growth_layout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

QRect grown_rect(const QRect& default_rect, const EdgeFollow& follow, const QSize& growth) {
    const double dx = std::max(0, growth.width()), dy = std::max(0, growth.height());
    const auto shift = [](double share, double by) { return int(std::lround(share * by)); };
    const int left = default_rect.left() + shift(follow.left, dx);
    const int top = default_rect.top() + shift(follow.top, dy);
    // Right and bottom as the edge past the rectangle, so a width follows exactly.
    const int right = default_rect.x() + default_rect.width() + shift(follow.right, dx);
    const int bottom = default_rect.y() + default_rect.height() + shift(follow.bottom, dy);
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

GrowthLayout::GrowthLayout(QWidget* parent, QSize window_default)
    : QLayout(parent), window_default(window_default) {
    setContentsMargins(0, 0, 0, 0);
}

GrowthLayout::~GrowthLayout() {
    for (const Placed& p : placed)
        delete p.item;
}

void GrowthLayout::place(QWidget* widget, const QRect& default_rect, EdgeFollow follow) {
    addChildWidget(widget);
    placed.push_back({new QWidgetItem(widget), default_rect, follow});
    // In place at once: a window not shown yet lays nothing out.
    widget->setGeometry(grown_rect(default_rect, follow, growth()));
    invalidate();
}

void GrowthLayout::addItem(QLayoutItem* item) {
    placed.push_back({item, item->geometry(), EdgeFollow::none()});
    invalidate();
}

QLayoutItem* GrowthLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? placed[size_t(index)].item : nullptr;
}

QLayoutItem* GrowthLayout::takeAt(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = placed[size_t(index)].item;
    placed.erase(placed.begin() + index);
    invalidate();
    return item;
}

int GrowthLayout::count() const {
    return int(placed.size());
}

QSize GrowthLayout::sizeHint() const {
    QRect box;
    for (const Placed& p : placed)
        box |= p.default_rect;
    return QSize(box.x() + box.width(), box.y() + box.height()).expandedTo({0, 0});
}

QSize GrowthLayout::minimumSize() const {
    return sizeHint();
}

QSize GrowthLayout::growth() const {
    const QWidget* area = parentWidget();
    if (!area)
        return {0, 0};
    return (area->window()->size() - window_default).expandedTo({0, 0});
}

void GrowthLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QSize by = growth();
    for (const Placed& p : placed) {
        const QRect r = grown_rect(p.default_rect, p.follow, by).translated(rect.topLeft());
        // The widget itself, not its item: an item would bound the height by the
        // widget's size hint, and the form's rectangles are exact.
        if (QWidget* widget = p.item->widget())
            widget->setGeometry(r);
        else
            p.item->setGeometry(r);
    }
}
