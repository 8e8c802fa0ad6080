/*
 * Runs drags through one loop shared process-wide, falling back to QDrag::exec while that is
 * empty.
 */
#include "platform/drag_loop.h"

#include <utility>

namespace veltrin {
namespace {

DragLoop& InstalledLoop() {
    // Constructed on first use, so static initialisation order cannot matter.
    static DragLoop loop;
    return loop;
}

}  // namespace

Qt::DropAction RunDragLoop(QDrag& drag, Qt::DropActions allowed) {
    const DragLoop& loop = InstalledLoop();
    return loop ? loop(drag, allowed) : drag.exec(allowed);
}

DragLoop SetDragLoop(DragLoop loop) {
    return std::exchange(InstalledLoop(), std::move(loop));
}

}  // namespace veltrin
