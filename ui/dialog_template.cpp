/*
 * Scales dialog units with truncating integer arithmetic: x times 6 over 4 and y times 13 over 8,
 * so 10 by 10 units become 15 by 16 pixels.
 */
#include "ui/dialog_template.h"

namespace {

constexpr int kBaseCellWidth = 6;
constexpr int kBaseCellHeight = 13;

int toPixelsX(int units) { return units * kBaseCellWidth / 4; }
int toPixelsY(int units) { return units * kBaseCellHeight / 8; }

}  // namespace

QRect DialogUnitsToPixels(const QRect& units) {
    // Both edges are converted, so neighbouring controls stay flush.
    const int left = toPixelsX(units.x());
    const int top = toPixelsY(units.y());
    // With x 1 and width 1, the left edge is 1 and the right edge is 3, so the width is 2 rather
    // than the 1 that a lone unit converts to.
    return QRect(left, top, toPixelsX(units.x() + units.width()) - left,
                 toPixelsY(units.y() + units.height()) - top);
}

QSize DialogUnitsToPixels(const QSize& units) {
    return QSize(toPixelsX(units.width()), toPixelsY(units.height()));
}
