/*
 * Decides which of hints, messages, results and menu prompts fills the one text pane of the status
 * bar. HintRotation keeps the rules and the time of the last write, without a widget; HintBar
 * passes its calls on to it. ShowText then fetches the text that came out, withdraws a details
 * offer whose message is gone, and has Elide draw it. A result blocks context hints until a
 * message or a left click removes it, and a prompt covers it only for a while.
 */
#include "app/hint_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSizePolicy>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <utility>


namespace veltrin {

namespace {

// Taken while the program's static objects are made, so the clock counts from the start.
const auto kProgramStart = std::chrono::steady_clock::now();

// The hints of each context in the order they are taught.
constexpr std::pair<int, int> kHints[] = {
    {kHintContextNoPhoto, kHintScroll},
    {kHintContextNoPhoto, kHintDrop},
    {kHintContextNoPhoto, kHintSettings},
    {kHintContextNoPhoto, kHintResize},
    {kHintContextOnePhoto, kHintExactTime},
    {kHintContextOnePhoto, kHintDragPhoto},
    {kHintContextSeveralPhotos, kHintCycle},
};

// now - then on a clock that wraps after 2^32 milliseconds: the difference stays right
// across the wrap, about 25 days into a run.
std::int32_t Elapsed(std::int32_t now, std::int32_t then) {
    // With then at 2147483647 and now one millisecond later at -2147483648, the unsigned
    // subtraction gives 1; the signed one would overflow.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(then));
}

}  // namespace

std::int32_t ProgramClock() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                          kProgramStart);
    // Keeps the low 32 bits: after 2147483647 the count goes on at -2147483648, so two readings
    // are to be compared through Elapsed, not with < or >.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms.count()));
}

HintRotation::HintRotation(Clock clock) : clock_(clock ? std::move(clock) : Clock(ProgramClock)) {
    // A multimap keeps equal keys in insertion order.
    for (const auto& [context, hint] : kHints) remainingHints_.emplace(context, hint);
}

// A standing result refuses the hint before the clock is read. Otherwise a text stamped at 1000
// blocks hints up to and including 1500, and 1501 lets one in. The hint stamps the clock too, even
// when its context has none left and the pane goes empty, so hints hold each other off as well.
bool HintRotation::ShowContextHint(int context) {
    if (!result_.isEmpty()) return false;
    const std::int32_t now = clock_();
    if (lastShownClock_ && Elapsed(now, *lastShownClock_) <= kHoldMs) return false;
    lastShownClock_ = now;
    const auto it = remainingHints_.find(context);
    text_ = it == remainingHints_.end() ? QString() : HintText(it->second);
    return true;
}

QString HintRotation::HintText(int hint) {
    switch (hint) {
        case kHintDrop:
            return HintBar::tr("Drop photos on a chosen date.");
        case kHintScroll:
            return HintBar::tr(
                "Drag with mouse, or use Shift or Ctrl with wheel or direction keys to scroll the calendar.");
        case kHintExactTime:
            return HintBar::tr("Double-click the thumbnail to set photo's exact time.");
        case kHintCycle:
            return HintBar::tr("Right-click on thumbnail to cycle, use Shift for the opposite direction.");
        case kHintDragPhoto:
            return HintBar::tr("Drag the photo to any other date.");
        case kHintSettings:
            return HintBar::tr("Right-click to change settings or press F1 for help.");
        case kHintResize:
            return HintBar::tr("Resize window to flat horizontal shape to get linear calendar view.");
        default:
            return {};
    }
}

// True means that the hint was removed, not that the pane changed: ShowContextHint may still
// refuse. The context is copied out first because erase invalidates the iterator.
bool HintRotation::RetireHint(int hint) {
    for (auto it = remainingHints_.begin(); it != remainingHints_.end(); ++it) {
        if (it->second != hint) continue;
        const int context = it->first;
        remainingHints_.erase(it);
        ShowContextHint(context);
        return true;
    }
    return false;
}

void HintRotation::ShowMessage(const QString& text) {
    lastShownClock_ = clock_();
    text_ = text;
    result_.clear();
}

void HintRotation::ShowResult(const QString& text) {
    ShowMessage(text);
    // Set after ShowMessage, which clears result_; the other way round the result would be lost at
    // once.
    result_ = text;
}

bool HintRotation::DismissResult() {
    if (result_.isEmpty()) return false;
    result_.clear();
    text_.clear();
    // With no last time there is no hold, so the next hint is written even within 500 ms of the
    // result.
    lastShownClock_.reset();
    return true;
}

// Closing a menu over a plain message leaves the pane empty: only a result is brought back.
void HintRotation::ShowPrompt(const QString& text) { text_ = text.isEmpty() ? result_ : text; }

HintBar::HintBar(QWidget* parent, Clock clock)
    : QStatusBar(parent),
      rotation_(std::move(clock)),
      pane_(new QLabel(this)),
      progress_(new QProgressBar(this)),
      cancel_(new QToolButton(this)) {
    setSizeGripEnabled(false);
    // Long texts are cut at the edge: the pane must never make the window wider.
    pane_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pane_->setMinimumWidth(1);
    pane_->setTextFormat(Qt::PlainText);
    pane_->setContentsMargins(3, 0, 3, 0);
    // The layout resizes the pane, not this object, so the filter is how Elide learns of a new
    // width.
    pane_->installEventFilter(this);
    addWidget(pane_, 1);
    progress_->setMaximumWidth(120);
    progress_->setTextVisible(false);
    progress_->hide();
    addPermanentWidget(progress_);
    cancel_->setText(tr("Cancel"));
    cancel_->setToolTip(tr("Stop after the photo in hand (Esc)"));
    cancel_->hide();
    addPermanentWidget(cancel_);
    connect(cancel_, &QToolButton::clicked, this, &HintBar::cancelClicked);
}

bool HintBar::ShowContextHint(int context) {
    if (!rotation_.ShowContextHint(context)) return false;
    ShowText();
    return true;
}

bool HintBar::RetireHint(int hint) {
    if (!rotation_.RetireHint(hint)) return false;
    ShowText();
    return true;
}

void HintBar::ShowMessage(const QString& text) {
    rotation_.ShowMessage(text);
    ShowText();
}

void HintBar::ShowResult(const QString& text) {
    rotation_.ShowResult(text);
    ShowText();
}

void HintBar::ShowProgress(int done, int total) {
    // A range of 0 to 0 would turn QProgressBar into a busy indicator, so a total of 0 gets 0 to
    // 1.
    progress_->setRange(0, std::max(total, 1));
    progress_->setValue(done);
    progress_->show();
    cancel_->show();
    // The file in hand, counted from 1; the last one stays counted until the end is told.
    if (total > 0) ShowMessage(tr("Processing file %1 of %2.").arg(std::min(done + 1, total)).arg(total));
}

void HintBar::EndProgress() {
    progress_->hide();
    cancel_->hide();
}

// Asks whether the bar itself was hidden, so the answer holds even while the window is not on the
// screen.
bool HintBar::ProgressShown() const { return !progress_->isHidden(); }

int HintBar::ProgressValue() const { return progress_->value(); }

void HintBar::ShowPrompt(const QString& text) {
    rotation_.ShowPrompt(text);
    ShowText();
}

void HintBar::ShowText() {
    text_ = rotation_.Text();
    // Details belong to their message: a hint in its place has none, a prompt shown
    // over it while it stays takes none away.
    if (!detailsOf_.isEmpty() && text_ != detailsOf_ && rotation_.Result() != detailsOf_) {
        detailsOf_.clear();
        unsetCursor();
    }
    Elide();
}

// Each new width cuts text_ afresh, so a pane that grows gets back what was cut off before.
void HintBar::Elide() {
    const QString shown = pane_->fontMetrics().elidedText(text_, Qt::ElideRight, pane_->contentsRect().width());
    pane_->setText(shown);
    pane_->setToolTip(shown == text_ ? QString() : text_);
}

// To be called after the message is shown: it takes whatever text_ holds now, and ShowText
// compares later texts with this copy.
void HintBar::OfferDetails() {
    detailsOf_ = text_;
    if (!detailsOf_.isEmpty()) setCursor(Qt::PointingHandCursor);
}

bool HintBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pane_ && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)) Elide();
    return QStatusBar::eventFilter(watched, event);
}

void HintBar::mousePressEvent(QMouseEvent* event) {
    // Taken, so that the release comes here too.
    if ((DetailsOffered() || !rotation_.Result().isEmpty()) && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QStatusBar::mousePressEvent(event);
}

void HintBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        (DetailsOffered() || !rotation_.Result().isEmpty())) {
        event->accept();
        // Read before DismissResult: the ShowText after it clears detailsOf_, and detailsClicked
        // would not be sent. For a message that is no result, DismissResult returns false and the
        // offer stays for another click.
        const bool details = DetailsOffered();
        // Taken note of: the result and its details make way for the hints.
        if (rotation_.DismissResult()) {
            ShowText();
            emit resultDismissed();
        }
        if (details) emit detailsClicked();
        return;
    }
    QStatusBar::mouseReleaseEvent(event);
}

}  // namespace veltrin
