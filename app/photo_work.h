// What the window asks of the photo controller and shows of what it does: the views'
// intents handed on, the dialog of an exact time, undo and redo of operations, the
// folder chooser, the report window that follows each batch, the offer to undo a drop
// a killed process cut short, and the hint bar's lines about all of it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <vector>

#include "core/dates.h"

class QMenu;
class QWidget;

namespace veltrin {

class CXView;
class DayPhotoStore;
class FrameActions;
class HintBar;
class PhotoController;
class PhotoMenu;
class ReportDialog;

class PhotoWork : public QObject {
    Q_OBJECT

public:
    // Its dialogs open over the window; everything named outlives it.
    PhotoWork(QWidget& window, PhotoController& controller, const DayPhotoStore& store, HintBar& hints,
              FrameActions& actions);

    // The view's photo intents go to the controller.
    void ConnectView(CXView& view);

    // The menu of the photo on the day, made afresh; the caller shows and deletes it.
    QMenu* BuildPhotoMenu(const CalendarDay& day, const std::filesystem::path& photo);
    bool ShowPhotos(const std::vector<std::filesystem::path>& named);
    void ShowPhotosFromFolder();
    void ShowLastReport();
    void AskExactTime(const CalendarDay& day, const std::filesystem::path& photo);
    void MakeDatesAgree(const CalendarDay& day, const std::filesystem::path& photo);
    // Refused while a batch runs, which the hint bar says.
    void Undo();
    void Redo();

private:
    void ReportReady(bool failures);
    // A dialog that says the last drop was cut short and, where some photos got the
    // new date, offers to give it back. It does not wait: the window stays usable.
    void OfferUndoOfInterruptedDrop(int keptOld, int undoable);

    QWidget& window_;
    PhotoController& controller_;
    const DayPhotoStore& store_;
    HintBar& hints_;
    FrameActions& actions_;
    PhotoMenu* photoMenu_ = nullptr;
    QPointer<ReportDialog> report_;
    // Where the folder chooser opens: the folder chosen last in this run.
    QString lastFolder_;
};

}  // namespace veltrin
