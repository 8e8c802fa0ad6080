#include "app/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>

#include <memory>

#include "app/about_dialog.h"
#include "app/app_settings.h"
#include "app/frame_actions.h"
#include "app/help_page.h"
#include "app/hint_bar.h"
#include "app/photo_work.h"
#include "calendar/cal_day.h"
#include "calendar/cal_style.h"
#include "calendar/daily_calendar.h"
#include "calendar/monthly_calendar.h"
#include "control/photo_controller.h"
#include "core/dates.h"
#include "core/hints.h"
#include "core/switches.h"
#include "photos/day_photo_store.h"
#include "platform/draw_context.h"
#include "platform/ui_text.h"
#include "res/commands.h"
#include "views/calendar_view.h"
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

// A message whose text the user can select and copy, such as a path.
void ShowNote(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, CMainFrame::tr("Veltrin"), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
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
        settings.calendar.offset = std::min(settings.calendar.offset, std::max(available.width(), available.height()));
    }

    // Thumbnails made for the screen's pixels, sharp where the desktop scales.
    context_.store.SetThumbnailRatio(devicePixelRatioF());

    pane_ = new ViewPane(*this);
    setCentralWidget(pane_);
    const ViewContext views{settings.calendar, context_.store, context_.style};
    // The monthly view is always made first.
    monthlyView_ = new CCalendarView(views, pane_);
    linearView_ = new CLinearView(views, pane_);
    const bool tall = settings.window.height > LinearScroll::kMaxHeight;
    activeView_ = tall ? static_cast<CXView*>(monthlyView_) : static_cast<CXView*>(linearView_);
    monthlyView_->setVisible(tall);
    linearView_->setVisible(!tall);
    activeView_->setFocus();

    hintBar_ = new HintBar(this, context_.clock);
    setStatusBar(hintBar_);
    // The smallest view: the column of months wide, the row of days high.
    setMinimumSize(MonthlyCalendar::kColumnWidth, DailyCalendar::kStripHeight + hintBar_->sizeHint().height());

    actions_ = new FrameActions(*this, settings, context_.controller);
    work_ = new PhotoWork(*this, context_.controller, context_.store, *hintBar_, *actions_);
    ConnectActions();
    ConnectView(*monthlyView_);
    ConnectView(*linearView_);
    ConnectController();

    // The saved position is not used: the window always opens at the top-left corner.
    move(0, 0);
    resize(StoredOuterSize());

    if (settings.window.on_top) {
        settings.window.on_top = false;
        ToggleOnTop();
    }
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::ConnectActions() {
    connect(actions_->Action(kCmdHelp), &QAction::triggered, this, &CMainFrame::ShowHelp);
    connect(actions_->Action(kCmdAbout), &QAction::triggered, this, &CMainFrame::ShowAbout);
    connect(actions_->Action(kCmdShowToday), &QAction::triggered, this, &CMainFrame::ShowToday);
    connect(actions_->Action(kCmdGoToDate), &QAction::triggered, this, &CMainFrame::GoToDate);
    // Changing the flag makes a new native window: the frame takes care of it.
    connect(actions_->Action(CommandOfSwitch(OnTopSwitch())), &QAction::triggered, this, &CMainFrame::ToggleOnTop);
}

QAction* CMainFrame::Action(int command) const { return actions_->Action(command); }

void CMainFrame::ConnectView(CXView& view) {
    work_->ConnectView(view);
    connect(&view, &CXView::photoMenuRequested, this, &CMainFrame::ShowPhotoMenu);
    connect(&view, &CXView::optionsMenuRequested, this, [this](const QPoint& at) {
        ShowOptionsMenu(at);
        hintBar_->RetireHint(kHintSettings);
    });
    connect(&view, &CXView::otherViewNeeded, this, &CMainFrame::SwitchView);
    connect(&view, &CXView::mouseMovedTo, this, [this](const Point& p) { context_.lastMousePoint = p; });
    connect(&view, &CXView::scrolled, this, [this] { hintBar_->RetireHint(kHintScroll); });
}

void CMainFrame::ConnectController() {
    PhotoController& controller = context_.controller;
    connect(hintBar_, &HintBar::resultDismissed, this, [this] {
        lastHintContext_ = 0;
        UpdateHintContext(context_.lastMousePoint);
    });
    connect(&controller, &PhotoController::photosChanged, this, &CMainFrame::RedrawPhotos);
    connect(&controller, &PhotoController::monthToShow, this, &CMainFrame::ShowMonth);
    connect(&controller, &PhotoController::busyChanged, this, &CMainFrame::BusyChanged);
}

void CMainFrame::BusyChanged(bool busy) {
    monthlyView_->SetBusy(busy);
    linearView_->SetBusy(busy);
    if (!busy) hintBar_->EndProgress();
    // The batch's last photos are on the calendar as it ends.
    if (!busy && photoRedraw_->isActive()) RedrawPhotosNow();
    actions_->Update();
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
    QMenu* menu = actions_->BuildOptionsMenu(this);
    ShowPromptsOf(*menu, *hintBar_, context_.controller);
    return menu;
}

QMenu* CMainFrame::BuildPhotoMenu(const CalendarDay& day, const std::filesystem::path& photo) {
    return work_->BuildPhotoMenu(day, photo);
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
    CalendarPosition& s = context_.settings.calendar;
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

bool CMainFrame::ShowPhotos(const std::vector<std::filesystem::path>& named) { return work_->ShowPhotos(named); }

void CMainFrame::ShowPhotosFromFolder() { work_->ShowPhotosFromFolder(); }

void CMainFrame::ShowLastReport() { work_->ShowLastReport(); }

void CMainFrame::ShowMonth(int year, int month) {
    CalendarPosition& s = context_.settings.calendar;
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
    WindowPrefs& s = context_.settings.window;
    s.on_top = !s.on_top;
    Action(CommandOfSwitch(OnTopSwitch()))->setChecked(s.on_top);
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
    const QRect outer = frameGeometry();
    context_.settings.window.width = outer.width();
    context_.settings.window.height = outer.height();
    context_.settings.calendar.offset = activeView_->scrollOffset();
    SaveSettingsAtClose();
    event->accept();
}

QSize CMainFrame::StoredOuterSize() const {
    // A size saved on a larger screen, or written by hand, still opens on this one.
    const WindowPrefs& s = context_.settings.window;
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
