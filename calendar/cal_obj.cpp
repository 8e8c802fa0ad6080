/*
 * Passes drawing and hit tests down the tree of children.
 */
#include "calendar/cal_obj.h"

namespace veltrin {

void CalObj::Draw(DrawContext& dc) {
    for (CalObj* child : children) child->Draw(dc);
}

CalObj* CalObj::HitTest(Point p) {
    if (!rect.Contains(p)) return nullptr;
    // Where children overlap, the earliest to answer wins, though later ones paint over it.
    for (CalObj* child : children) {
        if (CalObj* hit = child->HitTest(p)) return hit;
    }
    return nullptr;
}

}  // namespace veltrin
