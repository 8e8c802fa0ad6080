// The modal loop of a drag that the program itself starts.
#pragma once

#include <QDrag>

#include <functional>

namespace veltrin {

// Runs a drag to its end and returns the action the target chose (IgnoreAction when
// nothing took it). Drops on the program's own windows run inside the call.
using DragLoop = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions allowed)>;

// Runs the drag with the installed loop, QDrag::exec unless replaced.
Qt::DropAction RunDragLoop(QDrag& drag, Qt::DropActions allowed);

// Replaces the loop, for a platform without one (the tests' offscreen platform);
// an empty loop puts QDrag::exec back. Returns the loop it replaces.
DragLoop SetDragLoop(DragLoop loop);

}  // namespace veltrin
