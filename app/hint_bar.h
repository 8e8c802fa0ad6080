// The line at the bottom of the main window: progress and results of a batch, and hints
// that teach the program, each retired for good once the user has done what it teaches.
#pragma once

#include <QStatusBar>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "core/hints.h"

class QLabel;
class QProgressBar;
class QToolButton;

namespace veltrin {

// What the mouse is over; each context has its own hints.
enum HintContext {
    kHintContextNoPhoto = 1,         // no day, or a day without photos
    kHintContextOnePhoto = 2,        // a day with exactly one photo
    kHintContextSeveralPhotos = 3,   // a day with any other number of photos
};

// Milliseconds since the program started, wrapping around as a signed 32-bit count.
std::int32_t ProgramClock();

// The hint bar without its widget: the text of its one pane and the hints not yet retired.
class HintRotation {
public:
    using Clock = std::function<std::int32_t()>;

    // A status message holds the pane this long before a hint may replace it.
    static constexpr std::int32_t kHoldMs = 500;

    // Without a clock, ProgramClock() is used.
    explicit HintRotation(Clock clock = {});

    // Shows the first remaining hint of the context (an empty pane when none remains),
    // unless a text was put into the pane within the hold. True when the pane was written.
    bool ShowContextHint(int context);

    // The user has done what the hint teaches: it never shows again, and the next hint of
    // its context is shown (within the hold, or while a result stays, the pane keeps its
    // text). False, with the pane untouched, when the hint was already retired.
    bool RetireHint(int hint);

    // Shown at once, and holds the pane for a moment.
    void ShowMessage(const QString& text);

    // What a batch came to: shown at once, and it stays, hints or not, until the next
    // message (the next batch's progress) or DismissResult.
    void ShowResult(const QString& text);
    // The user has taken note of the result (a click on it): the pane is empty, and the
    // next hint comes at once. False when no result stays.
    bool DismissResult();
    // The result that stays; empty when none does.
    const QString& Result() const { return result_; }

    // A menu item's prompt: written into the pane without starting a hold; "" as the
    // menu closes gives the pane back to the result that stays, if any.
    void ShowPrompt(const QString& text);

    const QString& Text() const { return text_; }

    // The text of a hint (core/hints.h), translated; empty for a number that is none.
    static QString HintText(int hint);

private:
    Clock clock_;
    std::optional<std::int32_t> lastShownClock_;   // none until the first text
    std::multimap<int, int> remainingHints_;        // context -> hint, in teaching order
    QString text_;
    QString result_;
};

// The main window's status bar: one pane over the whole bar, driven by a HintRotation.
class HintBar : public QStatusBar {
    Q_OBJECT

public:
    using Clock = HintRotation::Clock;

    // Tests inject their own clock; the program uses ProgramClock().
    explicit HintBar(QWidget* parent = nullptr, Clock clock = {});

    bool ShowContextHint(int context);
    bool RetireHint(int hint);

    // Shown at once, and holds the pane against hints for a moment.
    void ShowMessage(const QString& text);
    // What a batch came to: it stays until the next batch or a click on it, through
    // hints and menu prompts.
    void ShowResult(const QString& text);

    // A batch's progress: "Processing file N of M" with a bar and a Cancel button,
    // until EndProgress.
    void ShowProgress(int done, int total);
    void EndProgress();

    // The prompt of a highlighted menu item, or "" when the menu closes, which gives the
    // pane back to a result that stays; neither the clock nor the hints are touched. Menu
    // prompts do not reach the bar by themselves: the window routes them here (a
    // QMainWindow would show them as a temporary message).
    void ShowPrompt(const QString& text);

    // The message shown last has details behind it: while it stays (a menu prompt shown
    // over a result meanwhile), the pointer over the bar is a hand and a click says
    // detailsClicked.
    void OfferDetails();
    bool DetailsOffered() const { return !detailsOf_.isEmpty(); }

    // The whole text; as drawn, it is cut at the right with "…" where it is wider than
    // the pane, the whole text then being the pane's tooltip.
    QString Text() const { return text_; }
    bool ProgressShown() const;
    int ProgressValue() const;

signals:
    void cancelClicked();
    void detailsClicked();
    // A click took the result away: the pane waits for the next hint.
    void resultDismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowText();
    // Cuts the text to the pane's width; again whenever that changes.
    void Elide();

    HintRotation rotation_;
    QString text_;
    QString detailsOf_;  // the message whose details are offered; empty: none
    QLabel* pane_;
    QProgressBar* progress_;
    QToolButton* cancel_;
};

}  // namespace veltrin
