// What a calendar view needs from the program around it.
#pragma once

#include <QPoint>

#include "photos/date_stamp_batch.h"
#include "platform/draw_types.h"

namespace veltrin {

class BatchUndo;
class CalStyle;
class DayPhotoStore;
class ErrorReport;
struct Settings;

// The main frame, as the views see it. Its status line is the batch's.
class ViewHost : public BatchStatus {
public:
    // The visible view's new client size asks for the other view.
    virtual void SwitchView(int cx, int cy) = 0;
    // Shows the options menu centred on a screen point; returns when it has closed.
    virtual void ShowOptionsMenu(const QPoint& globalPos) = 0;
    // Where the mouse was last seen over the visible view, in its client coordinates.
    virtual void SetLastMousePoint(Point p) = 0;
};

// The program-wide objects a view works with; all outlive the view.
struct ViewContext {
    Settings& settings;
    DayPhotoStore& store;
    CalStyle& style;
    ErrorReport& report;
    ViewHost& host;
    // Where the view's batches are kept for an undo; none: they cannot be undone.
    BatchUndo* undo = nullptr;
};

}  // namespace veltrin
