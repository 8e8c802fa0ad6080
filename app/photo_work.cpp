/*
 * Joins the views, the frame's actions and the photo menu to the photo controller, and brings its
 * results back to the hint bar and the report window. The constructor makes the lasting
 * connections; ConnectView adds those of a view. Intents that need no dialog go straight to the
 * controller, the others pass through a method here that asks the user first or shows a refusal. A
 * false answer from undo, redo or making dates agree becomes the busy message.
 */
#include "app/photo_work.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QUndoStack>

#include "app/frame_actions.h"
#include "app/hint_bar.h"
#include "app/photo_menu.h"
#include "app/report_dialog.h"
#include "control/photo_controller.h"
#include "photos/day_photo_store.h"
#include "platform/ui_text.h"
#include "res/commands.h"
#include "views/date_time_dialog.h"
#include "views/x_view.h"

namespace veltrin {

PhotoWork::PhotoWork(QWidget& window, PhotoController& controller, const DayPhotoStore& store, HintBar& hints,
                     FrameActions& actions)
    : QObject(&window), window_(window), controller_(controller), store_(store), hints_(hints), actions_(actions) {
    photoMenu_ = new PhotoMenu(&window_);
    connect(photoMenu_, &PhotoMenu::exactTimeChosen, this, &PhotoWork::AskExactTime);
    connect(photoMenu_, &PhotoMenu::makeDatesAgreeChosen, this, &PhotoWork::MakeDatesAgree);

    connect(actions_.Action(kCmdShowFolder), &QAction::triggered, this, &PhotoWork::ShowPhotosFromFolder);
    // The action and its key counterpart share one slot, so both give the same busy message when
    // the controller refuses.
    connect(actions_.Undo(), &QAction::triggered, this, &PhotoWork::Undo);
    connect(actions_.UndoKey(), &QAction::triggered, this, &PhotoWork::Undo);
    connect(actions_.Redo(), &QAction::triggered, this, &PhotoWork::Redo);
    connect(actions_.RedoKey(), &QAction::triggered, this, &PhotoWork::Redo);
    connect(actions_.LastReport(), &QAction::triggered, this, &PhotoWork::ShowLastReport);
    connect(actions_.Cancel(), &QAction::triggered, &controller_, &PhotoController::Cancel);

    // What a batch came to stays in the line until the next batch or a click on it.
    connect(&controller_, &PhotoController::statusMessage, &hints_, &HintBar::ShowResult);
    connect(&controller_, &PhotoController::hintRetired, &hints_, &HintBar::RetireHint);
    connect(&controller_.Runner(), &BatchRunner::progress, &hints_, &HintBar::ShowProgress);
    connect(&hints_, &HintBar::cancelClicked, &controller_, &PhotoController::Cancel);
    connect(&controller_, &PhotoController::reportReady, this, &PhotoWork::ReportReady);
    connect(&controller_, &PhotoController::dropInterrupted, this, &PhotoWork::OfferUndoOfInterruptedDrop);
    connect(&hints_, &HintBar::detailsClicked, this, &PhotoWork::ShowLastReport);
}

// Call it once for a view: a second call would connect every signal again, and one drop would
// reach the controller twice.
void PhotoWork::ConnectView(CXView& view) {
    connect(&view, &CXView::photosDropped, &controller_, &PhotoController::DropPhotos);
    connect(&view, &CXView::thumbnailMoved, &controller_, &PhotoController::MovePhoto);
    connect(&view, &CXView::cycleRequested, &controller_, &PhotoController::CyclePhotos);
    connect(&view, &CXView::exactTimeRequested, this, &PhotoWork::AskExactTime);
    connect(&view, &CXView::refusedWhileBusy, this, [this] { hints_.ShowMessage(BusyText()); });
}

QMenu* PhotoWork::BuildPhotoMenu(const CalendarDay& day, const std::filesystem::path& photo) {
    // Whether the dates disagree and whether a batch runs are asked here, at build time; a menu
    // already open does not follow later changes.
    QMenu* menu = photoMenu_->Build(day, photo, store_.DatesDisagree(photo), controller_.Busy());
    ShowPromptsOf(*menu, hints_, controller_);
    return menu;
}

bool PhotoWork::ShowPhotos(const std::vector<std::filesystem::path>& named) { return controller_.ShowPhotos(named); }

void PhotoWork::ShowPhotosFromFolder() {
    QFileDialog chooser(&window_, tr("Show photos from a folder"), lastFolder_);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    // The second test guards front() below, which needs a non-empty list. A cancelled chooser
    // returns before lastFolder_ changes, so the next one opens where this one did.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
    lastFolder_ = chooser.selectedFiles().front();
    // The name's own bytes, whatever their encoding, as a dropped path keeps them.
    ShowPhotos({std::filesystem::path(QFile::encodeName(lastFolder_).toStdString())});
}

void PhotoWork::Undo() {
    if (!controller_.Undo()) hints_.ShowMessage(BusyText());
}

void PhotoWork::Redo() {
    if (!controller_.Redo()) hints_.ShowMessage(BusyText());
}

// Only a visible report window is refreshed here; a hidden one gets its lines when ShowLastReport
// opens it again.
void PhotoWork::ReportReady(bool failures) {
    if (failures) hints_.OfferDetails();
    actions_.Update();
    if (report_ && report_->isVisible()) report_->SetLines(controller_.ReportLines());
}

void PhotoWork::OfferUndoOfInterruptedDrop(int keptOld, int undoable) {
    // The text is looked up among PhotoController's translations; a plain tr() would search
    // PhotoWork's and miss an entry kept there.
    auto* box = new QMessageBox(
        QMessageBox::Warning, tr("Veltrin"),
        PhotoController::tr("The last drop was interrupted: %n photo(s) kept their old date.", nullptr, keptOld),
        QMessageBox::NoButton, &window_);
    // open() below returns at once, so the box must outlive this call: it is made on the heap and
    // deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    // With keptOld 3 and undoable 2 the box offers Undo and Keep; with undoable 0 there is nothing
    // to give back, and OK is its one button.
    if (undoable > 0) {
        box->setInformativeText(tr(
            "%n photo(s) got the new date before it stopped. Undo gives them back their old date.", nullptr, undoable));
        QPushButton* undo = box->addButton(tr("&Undo"), QMessageBox::AcceptRole);
        // Keep is both the default and the only reject button, so neither Enter nor Escape undoes
        // anything by accident.
        box->setDefaultButton(box->addButton(tr("&Keep the new date"), QMessageBox::RejectRole));
        connect(undo, &QPushButton::clicked, this, &PhotoWork::Undo);
        // Its Undo is for the killed drop alone: once another operation is done or undone
        // the offer goes, and Ctrl+Z reaches that drop in turn.
        connect(&controller_.UndoStack(), &QUndoStack::indexChanged, box, &QWidget::close);
    } else {
        box->addButton(QMessageBox::Ok);
    }
    box->open();
}

void PhotoWork::ShowLastReport() {
    // One window is reused for every report. The QPointer turns null if the dialog is destroyed,
    // and a new one is then made.
    if (!report_) report_ = new ReportDialog(&window_);
    report_->SetLines(controller_.ReportLines());
    report_->show();
    report_->raise();
    report_->activateWindow();
}

void PhotoWork::AskExactTime(const CalendarDay& day, const std::filesystem::path& photo) {
    // Checked before the dialog opens, so that the user does not pick a time only to have it
    // refused for a batch already running.
    if (controller_.Busy()) {
        hints_.ShowMessage(BusyText());
        return;
    }
    // The dialog starts from the calendar day the photo is on, not from a date read from the file;
    // ReadPhotoTime supplies the time.
    DateTimeDialog dialog(photo, day.year, day.month, day.day, ReadPhotoTime(photo), &window_);
    if (dialog.exec() != QDialog::Accepted) return;
    controller_.SetExactTime(day, photo, dialog.Chosen());
}

void PhotoWork::MakeDatesAgree(const CalendarDay& day, const std::filesystem::path& photo) {
    if (!controller_.MakeDatesAgree(day, photo)) hints_.ShowMessage(BusyText());
}

}  // namespace veltrin
