#include "app/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QUrl>

#include "app/about_dialog.h"
#include "app/help_page.h"
#include "app/hint_bar.h"
#include "calendar/cal_style.h"
#include "core/dates.h"
#include "core/messages.h"
#include "core/settings.h"
#include "photos/date_stamp_batch.h"
#include "photos/day_photo_store.h"
#include "platform/draw_context.h"
#include "res/commands.h"
#include "views/calendar_view.h"
#include "views/linear_view.h"

namespace veltrin {

namespace {

// Above this stored outer height the window opens on the monthly view.
constexpr int kTallWindow = 295;
// The smallest view: a day column of the monthly layout wide, the row of days high.
constexpr int kMinimumViewWidth = 460;
constexpr int kMinimumViewHeight = 118;
constexpr int kWeekRow = 64;

std::function<bool(const QString&)>& HelpOpener() {
    static std::function<bool(const QString&)> opener = [](const QString& page) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(page));
    };
    return opener;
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
    Settings& settings = context_.settings;
    setWindowTitle(QString::fromStdString(MessageText(kMsgTitle)));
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

    pane_ = new ViewPane(*this);
    setCentralWidget(pane_);
    const ViewContext views{settings, context_.store, context_.style, context_.report, *this, context_.undo};
    // The monthly view is always made first.
    monthlyView_ = new CCalendarView(views, pane_);
    linearView_ = new CLinearView(views, pane_);
    const bool tall = settings.height > kTallWindow;
    activeView_ = tall ? static_cast<CXView*>(monthlyView_) : static_cast<CXView*>(linearView_);
    monthlyView_->setVisible(tall);
    linearView_->setVisible(!tall);
    activeView_->setFocus();

    hintBar_ = new HintBar(this, context_.clock);
    setStatusBar(hintBar_);
    setMinimumSize(kMinimumViewWidth, kMinimumViewHeight + hintBar_->sizeHint().height());

    for (const Accelerator& a : kAccelerators) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(a.modifiers | a.key));
        action->setShortcutContext(Qt::WindowShortcut);
        const int command = a.command;
        connect(action, &QAction::triggered, this, [this, command] { RouteCommand(command); });
        addAction(action);
    }

    // The saved position is not used: the window always opens at the top-left corner.
    move(0, 0);
    const QSize outer = StoredOuterSize();
    resize(outer);

    if (settings.on_top) {
        settings.on_top = false;
        ToggleOnTop();
    }
}

CMainFrame::~CMainFrame() = default;

CXView& CMainFrame::ActiveView() const { return *activeView_; }

bool CMainFrame::RouteCommand(int command) {
    if (activeView_->OnCommand(command)) return true;
    return OnCommand(command);
}

bool* CMainFrame::Switch(int command) const {
    Settings& s = context_.settings;
    switch (command) {
    case kCmdUpdateDateTime: return &s.update_datetime;
    case kCmdUpdateDateTimeOriginal: return &s.update_datetime_original;
    case kCmdInsertDateTimeOriginal: return &s.insert_datetime_original;
    case kCmdUpdateDateTimeDigitized: return &s.update_datetime_digitized;
    case kCmdUpdateFileTimestamp: return &s.update_file_timestamp;
    case kCmdRetainTime: return &s.retain_time;
    case kCmdNoonForUnknownTime: return &s.noon_for_unknown_time;
    case kCmdOnTop: return &s.on_top;
    case kCmdBackup: return &s.backup;
    default: return nullptr;
    }
}

bool CMainFrame::OnCommand(int command) {
    switch (command) {
    case kCmdAbout:
        ShowAbout();
        return true;
    case kCmdHelp:
    case kCmdHelpKey:
        // F1 opens the help page, as the hint promises.
        ShowHelp();
        return true;
    case kCmdOnTop:
        ToggleOnTop();
        return true;
    case kCmdShowFolder:
        ShowPhotosFromFolder();
        return true;
    case kCmdUndoLastDrop:
        UndoLastDrop();
        return true;
    default:
        break;
    }
    if (bool* flag = Switch(command)) {
        // Takes effect from the next drop; saved at exit.
        *flag = !*flag;
        return true;
    }
    return false;
}

QMenu* CMainFrame::BuildOptionsMenu() {
    auto* menu = new QMenu(QStringLiteral("Info"), this);
    for (const MenuItem& item : kOptionsMenu) {
        if (item.command == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        const int command = item.command;
        action->setData(command);
        if (const bool* flag = Switch(command)) {
            action->setCheckable(true);
            action->setChecked(*flag);
        }
        // Creating DateTimeOriginal is part of writing it.
        if (command == kCmdInsertDateTimeOriginal) action->setEnabled(context_.settings.update_datetime_original);
        if (command == kCmdUndoLastDrop) action->setEnabled(context_.undo && !context_.undo->Empty());
        connect(action, &QAction::triggered, this, [this, command] { RouteCommand(command); });
    }
    // While the menu is open the line shows the highlighted item's prompt; these
    // writes leave the hints' clock alone.
    connect(menu, &QMenu::hovered, this,
            [this](QAction* action) { hintBar_->ShowPrompt(QString::fromStdString(MessagePrompt(action->data().toInt()))); });
    connect(menu, &QMenu::aboutToHide, this, [this] { hintBar_->ShowPrompt(QString()); });
    return menu;
}

void CMainFrame::ShowOptionsMenu(const QPoint& globalPos) {
    QMenu* menu = BuildOptionsMenu();
    // Centred horizontally on the point, as the menu of a right-click.
    const QPoint at(globalPos.x() - menu->sizeHint().width() / 2, globalPos.y());
    menu->exec(at);
    delete menu;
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
            offset = (WeekdayColumn(d->year, d->month, 1) + d->day - 1) / 7 * kWeekRow;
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
    RetireHint(kHintResize);
}

OpenedPhotos CMainFrame::ShowPhotos(const std::vector<std::filesystem::path>& named) {
    const OpenedPhotos opened = OpenPhotos(context_.store, *this, named);
    if (opened.earliest) ShowMonth(opened.earliest->year, opened.earliest->month);
    RedrawPhotos();
    return opened;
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
    if (!context_.undo || context_.undo->Empty()) {
        ShowMessage(MessageText(kMsgNothingToUndo));
        return;
    }
    ShowUndoOutcome(*this, context_.undo->Undo(context_.store));
    RedrawPhotos();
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
    monthlyView_->InvalidateBuffer();
    linearView_->InvalidateBuffer();
    activeView_->update();
}

void CMainFrame::UpdateHintContext(Point point) {
    int hintContext = 1;
    if (const CalDay* d = activeView_->DayAt(point)) {
        if (const DayPhotos* e = context_.store.FindDay(d->year, d->month, d->day)) {
            hintContext = e->photos.size() == 1 ? 2 : 3;
        }
    }
    // A refusal (a text shown moments ago) leaves the old context, so the next idle
    // moment tries again.
    if (hintContext != lastHintContext_ && hintBar_->ShowContextHint(hintContext)) lastHintContext_ = hintContext;
}

void CMainFrame::SetLastMousePoint(Point p) { context_.lastMousePoint = p; }

void CMainFrame::ShowMessage(const std::string& text) { hintBar_->ShowMessage(QString::fromStdString(text)); }

void CMainFrame::RetireHint(int hint) { hintBar_->RetireHint(hint); }

void CMainFrame::SetHelpOpener(std::function<bool(const QString&)> opener) { HelpOpener() = std::move(opener); }

void CMainFrame::ToggleOnTop() {
    Settings& s = context_.settings;
    s.on_top = !s.on_top;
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
    if (!page.isEmpty()) HelpOpener()(page);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    Settings& s = context_.settings;
    const QRect outer = frameGeometry();
    s.width = outer.width();
    s.height = outer.height();
    s.offset = activeView_->scrollOffset();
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
