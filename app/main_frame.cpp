#include "app/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include <memory>

#include "app/about_dialog.h"
#include "app/help_page.h"
#include "app/hint_bar.h"
#include "app/photo_menu.h"
#include "app/report_dialog.h"
#include "calendar/cal_day.h"
#include "calendar/cal_style.h"
#include "calendar/daily_calendar.h"
#include "calendar/monthly_calendar.h"
#include "control/photo_controller.h"
#include "core/dates.h"
#include "core/hints.h"
#include "core/settings.h"
#include "core/switches.h"
#include "photos/day_photo_store.h"
#include "platform/draw_context.h"
#include "platform/ui_text.h"
#include "res/commands.h"
#include "views/calendar_view.h"
#include "views/date_time_dialog.h"
#include "views/go_to_date_dialog.h"
#include "views/linear_view.h"

namespace veltrin {

namespace {

std::function<bool(const QString&)>& HelpOpener() {
    static std::function<bool(const QString&)> opener;
    return opener;
}

bool OpenHelpPage(const QString& page) {
    if (HelpOpener()) return HelpOpener()(page);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

// Why a drop, a drag or a command waits.
QString BusyText() {
    return CMainFrame::tr("Photos are being dated: this waits until they are done (Esc stops them).");
}

// A message whose text the user can select and copy, such as a path.
void ShowNote(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, CMainFrame::tr("Veltrin"), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

// The prompt the hint bar shows while a menu item is highlighted.
QString PromptOf(int command) {
    if (const SwitchRow* row = SwitchOfCommand(command)) return UiTranslate("Switches", row->prompt);
    switch (command) {
        case kCmdShowFolder:
            return CMainFrame::tr("Show every photo of a folder on the day it carries, without changing it.");
        case kCmdUndoLastDrop:
            return CMainFrame::tr("Give the files of the last drop back what they held before it (Ctrl+Z).");
        case kCmdAbout:
            return CMainFrame::tr("Display program information, version number and copyright.");
        case kCmdHelp:
            return CMainFrame::tr("Open program help.");
        case kCmdShowToday:
            return CMainFrame::tr("Show today's day on the calendar (Home).");
        case kCmdGoToDate:
            return CMainFrame::tr("Show the calendar at a day you choose (Ctrl+G).");
        default:
            return {};
    }
}

}  // namespace

// Holds both views and sizes only the visible one: a hidden view keeps the size it
// had, so that showing it never replays a stale resize.
class CMainFrame::ViewPane : public QWidget {
public:
    explicit ViewPane(CMainFrame& frame) : QWidget(&frame), frame_(frame) {}

protected:
    void resizeEvent(QResizeEvent*) override {
        if (frame_.activeView_) frame_.activeView_->setGeometry(rect());
    }

private:
    CMainFrame& frame_;
};

CMainFrame::CMainFrame(const Context& context) : context_(context) {
    photoRedraw_ = new QTimer(this);
    photoRedraw_->setSingleShot(true);
    photoRedraw_->setInterval(50);
    connect(photoRedraw_, &QTimer::timeout, this, &CMainFrame::RedrawPhotosNow);
    Settings& settings = context_.settings;
    setWindowTitle(tr("Veltrin"));
    setWindowIcon(VeltrinIcon());

    // Fonts before any view: the views' weekday strips are drawn with them.
    {
        QImage surface = MakeBitmap(1, 1);
        DrawContext dc(surface);
        context_.style.CreateFonts(dc);
    }

    // Neither can the window be larger than the screen, nor the offset of its view.
    if (const QScreen* shown = screen()) {
        const QSize available = shown->availableGeometry().size();
        settings.offset = std::min(settings.offset, std::max(available.width(), available.height()));
    }

    // Thumbnails made for the screen's pixels, sharp where the desktop scales.
    context_.store.SetThumbnailRatio(devicePixelRatioF());

    pane_ = new ViewPane(*this);
    setCentralWidget(pane_);
    const ViewContext views{settings, context_.store, context_.style};
    // The monthly view is always made first.
    monthlyView_ = new CCalendarView(views, pane_);
    linearView_ = new CLinearView(views, pane_);
    const bool tall = settings.height > LinearScroll::kMaxHeight;
    activeView_ = tall ? static_cast<CXView*>(monthlyView_) : static_cast<CXView*>(linearView_);
    monthlyView_->setVisible(tall);
    linearView_->setVisible(!tall);
    activeView_->setFocus();
    ConnectView(*monthlyView_);
    ConnectView(*linearView_);

    hintBar_ = new HintBar(this, context_.clock);
    setStatusBar(hintBar_);
    // The smallest view: the column of months wide, the row of days high.
    setMinimumSize(MonthlyCalendar::kColumnWidth, DailyCalendar::kStripHeight + hintBar_->sizeHint().height());

    CreateActions();
    ConnectController();

    // The saved position is not used: the window always opens at the top-left corner.
    move(0, 0);
    resize(StoredOuterSize());

    if (settings.on_top) {
        settings.on_top = false;
        ToggleOnTop();
    }
}

CMainFrame::~CMainFrame() = default;

QAction* CMainFrame::AddAction(int command, const QString& text) {
    auto* action = new QAction(text, this);
    action->setData(command);
    action->setStatusTip(PromptOf(command));
    actions_[command] = action;
    addAction(action);
    return action;
}

void CMainFrame::CreateActions() {
    connect(AddAction(kCmdHelp, tr("&Help")), &QAction::triggered, this, &CMainFrame::ShowHelp);
    actions_[kCmdHelp]->setShortcut(QKeySequence(Qt::Key_F1));
    QAction* about = AddAction(kCmdAbout, tr("&About"));
    about->setShortcuts({QKeySequence(Qt::AltModifier | Qt::Key_Return), QKeySequence(Qt::AltModifier | Qt::Key_Enter)});
    connect(about, &QAction::triggered, this, &CMainFrame::ShowAbout);
    connect(AddAction(kCmdShowFolder, tr("Show photos from a folder...")), &QAction::triggered, this,
            &CMainFrame::ShowPhotosFromFolder);
    QAction* undo = AddAction(kCmdUndoLastDrop, tr("Undo last drop"));
    connect(undo, &QAction::triggered, this, &CMainFrame::UndoLastDrop);
    // The menu item is greyed when there is nothing to undo; the key still answers,
    // saying so.
    auto* undoKey = new QAction(this);
    undoKey->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Z));
    connect(undoKey, &QAction::triggered, this, &CMainFrame::UndoLastDrop);
    addAction(undoKey);
    // The report has no command number: it is reached by the menu and the hint bar.
    lastReport_ = new QAction(tr("Last report..."), this);
    lastReport_->setStatusTip(tr("List every file of the last batch with what became of it and why."));
    connect(lastReport_, &QAction::triggered, this, &CMainFrame::ShowLastReport);
    // Finding a day: the same as scrolling, so they stay open while a batch runs.
    QAction* today = AddAction(kCmdShowToday, tr("Show today"));
    today->setShortcut(QKeySequence(Qt::Key_Home));
    connect(today, &QAction::triggered, this, &CMainFrame::ShowToday);
    QAction* goTo = AddAction(kCmdGoToDate, tr("Go to date..."));
    goTo->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_G));
    connect(goTo, &QAction::triggered, this, &CMainFrame::GoToDate);
    photoMenu_ = new PhotoMenu(this);
    connect(photoMenu_, &PhotoMenu::exactTimeChosen, this, &CMainFrame::AskExactTime);
    connect(photoMenu_, &PhotoMenu::makeDatesAgreeChosen, this, &CMainFrame::MakeDatesAgree);
    // Esc stops a running batch after the file in hand.
    auto* cancel = new QAction(this);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QAction::triggered, &context_.controller, &PhotoController::Cancel);
    addAction(cancel);

    for (const SwitchRow& row : Switches()) {
        QAction* action = AddAction(row.command, UiTranslate("Switches", row.menuText));
        action->setCheckable(true);
        if (row.command == kCmdOnTop) {
            // Changing the flag makes a new native window: the frame takes care of it.
            connect(action, &QAction::triggered, this, &CMainFrame::ToggleOnTop);
        } else {
            // Takes effect from the next drop; saved at exit.
            bool Options::*member = row.member;
            connect(action, &QAction::triggered, this, [this, member](bool on) {
                context_.settings.*member = on;
                UpdateActions();
            });
        }
    }
    UpdateActions();
}

void CMainFrame::UpdateActions() {
    const Settings& s = context_.settings;
    for (const SwitchRow& row : Switches()) actions_.at(row.command)->setChecked(s.*row.member);
    // Creating DateTimeOriginal is part of writing it.
    actions_.at(kCmdInsertDateTimeOriginal)->setEnabled(s.update_datetime_original);
    const bool busy = context_.controller.Busy();
    actions_.at(kCmdUndoLastDrop)->setEnabled(!busy && context_.controller.CanUndo());
    actions_.at(kCmdShowFolder)->setEnabled(!busy);
    lastReport_->setEnabled(!context_.controller.ReportLines().empty());
}

QAction* CMainFrame::Action(int command) const {
    const auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::ConnectView(CXView& view) {
    PhotoController& controller = context_.controller;
    connect(&view, &CXView::photosDropped, &controller, &PhotoController::DropPhotos);
    connect(&view, &CXView::thumbnailMoved, &controller, &PhotoController::MovePhoto);
    connect(&view, &CXView::cycleRequested, &controller, &PhotoController::CyclePhotos);
    connect(&view, &CXView::exactTimeRequested, this, &CMainFrame::AskExactTime);
    connect(&view, &CXView::photoMenuRequested, this, &CMainFrame::ShowPhotoMenu);
    connect(&view, &CXView::optionsMenuRequested, this, [this](const QPoint& at) {
        ShowOptionsMenu(at);
        hintBar_->RetireHint(kHintSettings);
    });
    connect(&view, &CXView::otherViewNeeded, this, &CMainFrame::SwitchView);
    connect(&view, &CXView::mouseMovedTo, this, [this](const Point& p) { context_.lastMousePoint = p; });
    connect(&view, &CXView::scrolled, this, [this] { hintBar_->RetireHint(kHintScroll); });
    connect(&view, &CXView::refusedWhileBusy, this, [this] { hintBar_->ShowMessage(BusyText()); });
}

void CMainFrame::ConnectController() {
    PhotoController& controller = context_.controller;
    // What a batch came to stays in the line until the next batch or a click on it.
    connect(&controller, &PhotoController::statusMessage, hintBar_, &HintBar::ShowResult);
    connect(hintBar_, &HintBar::resultDismissed, this, [this] {
        lastHintContext_ = 0;
        UpdateHintContext(context_.lastMousePoint);
    });
    connect(&controller, &PhotoController::hintRetired, hintBar_, &HintBar::RetireHint);
    connect(&controller, &PhotoController::photosChanged, this, &CMainFrame::RedrawPhotos);
    connect(&controller, &PhotoController::monthToShow, this, &CMainFrame::ShowMonth);
    connect(&controller, &PhotoController::busyChanged, this, &CMainFrame::BusyChanged);
    connect(&controller, &PhotoController::undoAvailable, this, &CMainFrame::UpdateActions);
    connect(&controller.Runner(), &BatchRunner::progress, hintBar_, &HintBar::ShowProgress);
    connect(hintBar_, &HintBar::cancelClicked, &controller, &PhotoController::Cancel);
    connect(&controller, &PhotoController::reportReady, this, &CMainFrame::ReportReady);
    connect(&controller, &PhotoController::dropInterrupted, this, &CMainFrame::OfferUndoOfInterruptedDrop);
    connect(hintBar_, &HintBar::detailsClicked, this, &CMainFrame::ShowLastReport);
}

void CMainFrame::BusyChanged(bool busy) {
    monthlyView_->SetBusy(busy);
    linearView_->SetBusy(busy);
    if (!busy) hintBar_->EndProgress();
    // The batch's last photos are on the calendar as it ends.
    if (!busy && photoRedraw_->isActive()) RedrawPhotosNow();
    UpdateActions();
    if (!busy && closeWhenIdle_) close();
}

CXView& CMainFrame::ActiveView() const { return *activeView_; }

bool CMainFrame::RouteCommand(int command) {
    if (activeView_->OnCommand(command)) return true;
    if (command == kCmdHelpKey) command = kCmdHelp;
    QAction* action = Action(command);
    if (!action || !action->isEnabled()) return false;
    action->trigger();
    return true;
}

QMenu* CMainFrame::BuildOptionsMenu() {
    UpdateActions();
    auto* menu = new QMenu(QStringLiteral("Info"), this);
    for (const int command : {kCmdHelp, kCmdAbout, kCmdShowFolder, kCmdUndoLastDrop}) menu->addAction(Action(command));
    menu->addAction(lastReport_);
    for (const int command : {kCmdShowToday, kCmdGoToDate}) menu->addAction(Action(command));
    for (const MenuGroup group : {MenuGroup::Fields, MenuGroup::Time, MenuGroup::Window}) {
        menu->addSeparator();
        for (const SwitchRow& row : Switches()) {
            if (row.group == group) menu->addAction(Action(row.command));
        }
    }
    ShowPromptsOf(*menu);
    return menu;
}

QMenu* CMainFrame::BuildPhotoMenu(const CalendarDay& day, const std::filesystem::path& photo) {
    QMenu* menu =
        photoMenu_->Build(day, photo, context_.store.DatesDisagree(photo), context_.controller.Busy());
    ShowPromptsOf(*menu);
    return menu;
}

void CMainFrame::ShowPromptsOf(QMenu& menu) {
    // The prompt of the highlighted item, or why it is greyed while a batch runs; these
    // writes leave the hints' clock alone.
    connect(&menu, &QMenu::hovered, this, [this, &menu](QAction* action) {
        // An action hovered elsewhere (its menu closed) has no prompt to show here.
        if (!menu.isVisible()) return;
        const bool waiting = !action->isEnabled() && context_.controller.Busy();
        hintBar_->ShowPrompt(waiting ? BusyText() : action->statusTip());
    });
    connect(&menu, &QMenu::aboutToHide, this, [this] { hintBar_->ShowPrompt(QString()); });
}

void CMainFrame::ShowOptionsMenu(const QPoint& globalPos) {
    QMenu* menu = BuildOptionsMenu();
    // At the pointer, where every other menu of a right-click opens, so that the click
    // that follows lands where the eye already is.
    menu->exec(globalPos);
    delete menu;
}

void CMainFrame::ShowPhotoMenu(const CalendarDay& day, const std::filesystem::path& photo, const QPoint& globalPos) {
    const std::unique_ptr<QMenu> menu(BuildPhotoMenu(day, photo));
    menu->exec(globalPos);
}

void CMainFrame::SwitchView(int cx, int cy) {
    CXView* oldView = activeView_;
    const bool toMonthly = oldView == static_cast<CXView*>(linearView_);
    Settings& s = context_.settings;
    const Rect client{0, 0, cx, cy};

    // A view that was never laid out has no first day: the position stays as it is.
    if (toMonthly) {
        int offset = 0;
        if (const CalDay* d = linearView_->FirstVisibleDay()) {
            s.year = d->year;
            s.month = d->month;
            s.day = 1;
            offset = (WeekdayColumn(d->year, d->month, 1) + d->day - 1) / 7 * kCellPitch;
        }
        monthlyView_->ShowAt(client, offset);
    } else {
        if (const CalDay* d = monthlyView_->FirstVisibleDay()) {
            s.year = d->year;
            s.month = d->month;
            s.day = d->day;
        }
        linearView_->ShowAt(client);
    }

    CXView* newView = toMonthly ? static_cast<CXView*>(monthlyView_) : static_cast<CXView*>(linearView_);
    activeView_ = newView;
    QWidget* shown = newView;
    shown->setGeometry(pane_->rect());
    oldView->hide();
    shown->show();
    shown->setFocus();
    newView->InvalidateDay(client);
    shown->repaint();
    hintBar_->RetireHint(kHintResize);
}

bool CMainFrame::ShowPhotos(const std::vector<std::filesystem::path>& named) {
    return context_.controller.ShowPhotos(named);
}

void CMainFrame::ShowPhotosFromFolder() {
    QFileDialog chooser(this, tr("Show photos from a folder"), lastFolder_);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
    lastFolder_ = chooser.selectedFiles().front();
    // The name's own bytes, whatever their encoding, as a dropped path keeps them.
    ShowPhotos({std::filesystem::path(QFile::encodeName(lastFolder_).toStdString())});
}

void CMainFrame::UndoLastDrop() {
    if (!context_.controller.UndoLastDrop()) hintBar_->ShowMessage(BusyText());
}

void CMainFrame::ReportReady(bool failures) {
    if (failures) hintBar_->OfferDetails();
    UpdateActions();
    if (report_ && report_->isVisible()) report_->SetLines(context_.controller.ReportLines());
}

void CMainFrame::OfferUndoOfInterruptedDrop(int keptOld, int undoable) {
    auto* box = new QMessageBox(
        QMessageBox::Warning, tr("Veltrin"),
        PhotoController::tr("The last drop was interrupted: %n photo(s) kept their old date.", nullptr, keptOld),
        QMessageBox::NoButton, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    if (undoable > 0) {
        box->setInformativeText(tr(
            "%n photo(s) got the new date before it stopped. Undo gives them back their old date.", nullptr, undoable));
        QPushButton* undo = box->addButton(tr("&Undo"), QMessageBox::AcceptRole);
        box->setDefaultButton(box->addButton(tr("&Keep the new date"), QMessageBox::RejectRole));
        connect(undo, &QPushButton::clicked, this, &CMainFrame::UndoLastDrop);
    } else {
        box->addButton(QMessageBox::Ok);
    }
    box->open();
}

void CMainFrame::ShowLastReport() {
    if (!report_) report_ = new ReportDialog(this);
    report_->SetLines(context_.controller.ReportLines());
    report_->show();
    report_->raise();
    report_->activateWindow();
}

void CMainFrame::AskExactTime(const CalendarDay& day, const std::filesystem::path& photo) {
    if (context_.controller.Busy()) {
        hintBar_->ShowMessage(BusyText());
        return;
    }
    DateTimeDialog dialog(photo, day.year, day.month, day.day, ReadPhotoTime(photo), this);
    if (dialog.exec() != QDialog::Accepted) return;
    context_.controller.SetExactTime(day, photo, dialog.Chosen());
}

void CMainFrame::MakeDatesAgree(const CalendarDay& day, const std::filesystem::path& photo) {
    if (!context_.controller.MakeDatesAgree(day, photo)) hintBar_->ShowMessage(BusyText());
}

void CMainFrame::ShowMonth(int year, int month) {
    Settings& s = context_.settings;
    s.year = year;
    s.month = month;
    s.day = 1;
    s.offset = 0;
    // The hidden view keeps the size it had; it is laid out again when it is shown.
    monthlyView_->ShowAt(monthlyView_->Monthly().clientRect, 0);
    linearView_->ShowAt(linearView_->Linear().clientRect);
}

void CMainFrame::RedrawPhotos() {
    if (context_.controller.Busy()) {
        if (!photoRedraw_->isActive()) photoRedraw_->start();
        return;
    }
    RedrawPhotosNow();
}

void CMainFrame::RedrawPhotosNow() {
    photoRedraw_->stop();
    monthlyView_->InvalidateBuffer();
    linearView_->InvalidateBuffer();
    activeView_->update();
}

void CMainFrame::UpdateHintContext(Point point) {
    int hintContext = kHintContextNoPhoto;
    if (const CalDay* d = activeView_->DayAt(point)) {
        if (const DayPhotos* e = context_.store.FindDay(d->year, d->month, d->day)) {
            hintContext = e->photos.size() == 1 ? kHintContextOnePhoto : kHintContextSeveralPhotos;
        }
    }
    // A refusal (a text shown moments ago) leaves the old context, so the next idle
    // moment tries again.
    if (hintContext != lastHintContext_ && hintBar_->ShowContextHint(hintContext)) lastHintContext_ = hintContext;
}

void CMainFrame::SetHelpOpener(std::function<bool(const QString&)> opener) { HelpOpener() = std::move(opener); }

void CMainFrame::ToggleOnTop() {
    Settings& s = context_.settings;
    s.on_top = !s.on_top;
    actions_.at(kCmdOnTop)->setChecked(s.on_top);
    // Changing the flag makes a new native window: keep where and how large it is.
    const QRect placed = geometry();
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, s.on_top);
    if (visible) {
        setGeometry(placed);
        show();
    }
}

void CMainFrame::ShowAbout() {
    CAppAboutDlg about(this);
    about.exec();
}

void CMainFrame::ShowHelp() {
    const QString page = HelpPagePath();
    if (page.isEmpty()) {
        ShowNote(this, QMessageBox::Information,
                 tr("The help page (veltrin.html) was found neither beside the program nor in the data folders."));
    } else if (!OpenHelpPage(page)) {
        ShowNote(this, QMessageBox::Information,
                 tr("No program here opens web pages. The help page is:\n%1").arg(page));
    }
}

void CMainFrame::ShowToday() { activeView_->ShowDay(Today()); }

void CMainFrame::GoToDate() {
    const CalDay* shown = activeView_->FirstVisibleDay();
    GoToDateDialog dialog(shown ? CalendarDay{shown->year, shown->month, shown->day} : Today(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    activeView_->ShowDay(dialog.Chosen());
}

bool CMainFrame::AskToStopDrop() {
    QMessageBox box(QMessageBox::Question, tr("Veltrin"),
                    tr("A drop is running. Stop after the photos in hand and close?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void CMainFrame::SaveSettingsAtClose() {
    if (!context_.saveSettings) return;
    const std::error_code error = context_.saveSettings();
    if (!error) return;
    // The window still closes: the old file, or none, stays as it was.
    const QString file = QFile::decodeName(context_.settings.iniPath.c_str());
    ShowNote(this, QMessageBox::Warning,
             tr("The settings could not be saved to %1: %2.").arg(file, QString::fromLocal8Bit(error.message())));
}

bool CMainFrame::event(QEvent* event) {
    // The menu shows its items' prompts in the hint bar itself; a status bar would
    // show them as a temporary message over the hints.
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A batch stops after the file in hand, so that every photo is whole, old or new;
    // the window closes as soon as it has. A drop is stopped only if the user says so:
    // the photos it has not begun keep their old date.
    if (context_.controller.Busy() && !closeWhenIdle_) {
        if (context_.controller.DatingPhotos() && !AskToStopDrop()) {
            event->ignore();
            return;
        }
    }
    // The drop may have ended while the question was open.
    if (context_.controller.Busy()) {
        closeWhenIdle_ = true;
        context_.controller.StopForClose();
        event->ignore();
        return;
    }
    Settings& s = context_.settings;
    const QRect outer = frameGeometry();
    s.width = outer.width();
    s.height = outer.height();
    s.offset = activeView_->scrollOffset();
    SaveSettingsAtClose();
    event->accept();
}

QSize CMainFrame::StoredOuterSize() const {
    // A size saved on a larger screen, or written by hand, still opens on this one.
    const Settings& s = context_.settings;
    QSize size(std::max(s.width, minimumWidth()), std::max(s.height, minimumHeight()));
    if (const QScreen* shown = screen()) size = size.boundedTo(shown->availableGeometry().size());
    return size.expandedTo(minimumSize());
}

// The stored size is the outer size, frame included. The frame's size is known only
// once the window manager has framed the window; then the inside is fitted once.
void CMainFrame::FitOuterSize() {
    if (outerSizeFitted_) return;
    const QSize frame = frameGeometry().size() - size();
    if (frame.width() <= 0 && frame.height() <= 0) return;
    outerSizeFitted_ = true;
    resize(StoredOuterSize() - frame);
    move(0, 0);
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    FitOuterSize();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FitOuterSize();
}

}  // namespace veltrin
