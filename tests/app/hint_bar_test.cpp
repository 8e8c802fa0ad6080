/*
 * Tests the line of hints and messages in two layers. The first tests drive a bare HintRotation
 * with a clock moved by hand and pin its rules: which text may replace which, when a hold ends,
 * and what retiring a hint or dismissing a result does. The later ones put a HintBar into a shown
 * window and check that it follows the same rules, fits its text to its pane and turns clicks into
 * signals. The tests share no state; each builds its own clock first and the object reading it
 * after that.
 */
#include "app/hint_bar.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "tests/app/qt_printers.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "core/hints.h"

namespace veltrin {
namespace {

// Expected texts come from the program's own table, so rewording a hint breaks no test.
QString Text(int id) { return HintRotation::HintText(id); }

// A clock the test moves by hand.
class ManualClock {
public:
    explicit ManualClock(std::int32_t start = 10'000) : now_(start) {}
    // The function refers to this object, so the clock must outlive whatever reads it. The tests
    // therefore declare the clock first.
    HintRotation::Clock Fn() {
        return [this] { return now_; };
    }
    // Wraps like the program's clock does after 2^31 milliseconds.
    void Advance(std::uint32_t ms) { now_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(now_) + ms); }
    std::int32_t Now() const { return now_; }

private:
    // Signed, as the rotation's clock is. Advance adds in unsigned arithmetic, because signed
    // overflow is undefined.
    std::int32_t now_;
};

// The smallest step that ends a hold: at exactly kHoldMs the text is still held, one millisecond
// later it is not.
constexpr std::uint32_t kPastHold = HintRotation::kHoldMs + 1;

TEST(AHintRotation, teachesTheHintsOfEachContextInOrderThenFallsSilent) {
    struct Case {
        int context;
        std::vector<int> hints;   // in the order they are shown
    };
    // For the first context the loop below retires scroll, drop, settings and resize in turn, and
    // expects drop, settings, resize and then an empty line.
    const Case cases[] = {
        {kHintContextNoPhoto, {kHintScroll, kHintDrop, kHintSettings, kHintResize}},
        {kHintContextOnePhoto, {kHintExactTime, kHintDragPhoto}},
        {kHintContextSeveralPhotos, {kHintCycle}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context);
        ManualClock clock;
        HintRotation hints(clock.Fn());
        ASSERT_TRUE(hints.ShowContextHint(c.context));
        EXPECT_EQ(hints.Text(), Text(c.hints.front()));
        for (std::size_t i = 0; i < c.hints.size(); ++i) {
            // Without this step the hold would keep the old text, and retiring a hint would not
            // bring up the next.
            clock.Advance(kPastHold);
            ASSERT_TRUE(hints.RetireHint(c.hints[i]));
            // Retiring shows the next hint of the context at once; after the last, nothing.
            EXPECT_EQ(hints.Text(), i + 1 < c.hints.size() ? Text(c.hints[i + 1]) : QString());
        }
        clock.Advance(kPastHold);
        // A context whose hints are all retired is still accepted, and clears the line instead of
        // leaving the old text.
        ASSERT_TRUE(hints.ShowContextHint(c.context));
        EXPECT_EQ(hints.Text(), QString());
        // The other contexts still begin with their first hint.
        for (const Case& other : cases) {
            if (other.context == c.context) continue;
            clock.Advance(kPastHold);
            ASSERT_TRUE(hints.ShowContextHint(other.context));
            EXPECT_EQ(hints.Text(), Text(other.hints.front()));
        }
    }
}

TEST(AHintRotation, holdsAnyTextFor500MillisecondsBeforeTheNextHint) {
    struct Case {
        const char* name;
        std::int32_t start;   // clock reading when the first text is shown
        bool firstIsMessage;  // else a hint
        std::uint32_t delay;
        bool nextHintShown;
    };
    // Readings of 0 and below are ordinary times, not a mark for "nothing shown yet". Across the
    // wrap the elapsed time must be taken modulo 2^32: from INT32_MAX - 100, 501 ms later reads as
    // INT32_MIN + 400, yet counts as 501.
    const Case cases[] = {
        {"message, 500 ms later", 10'000, true, 500, false},
        {"message, 501 ms later", 10'000, true, 501, true},
        {"hint, 500 ms later", 10'000, false, 500, false},
        {"hint, 501 ms later", 10'000, false, 501, true},
        {"message at clock 0, 100 ms later", 0, true, 100, false},
        {"message just before the clock wraps, 500 ms later", INT32_MAX - 100, true, 500, false},
        {"message just before the clock wraps, 501 ms later", INT32_MAX - 100, true, 501, true},
        {"hint at clock -1, 501 ms later", -1, false, 501, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock(c.start);
        HintRotation hints(clock.Fn());
        if (c.firstIsMessage)
            hints.ShowMessage("3 files updated.");
        else
            ASSERT_TRUE(hints.ShowContextHint(kHintContextOnePhoto));
        const QString first = hints.Text();
        clock.Advance(c.delay);
        // A refusal has two signs: the call returns false and the text stays as it was.
        EXPECT_EQ(hints.ShowContextHint(kHintContextNoPhoto), c.nextHintShown);
        EXPECT_EQ(hints.Text(), c.nextHintShown ? Text(kHintScroll) : first);
    }
}

TEST(AHintRotation, showsEveryMessageAtOnce) {
    ManualClock clock;
    HintRotation hints(clock.Fn());
    ASSERT_TRUE(hints.ShowContextHint(kHintContextNoPhoto));
    // A batch of three: progress 1, 2 and 3, then the count, all within the hold.
    for (int i = 1; i <= 3; ++i) {
        // Three steps of 1 ms stay far within the hold, so it is the message itself that overrides
        // it.
        clock.Advance(1);
        hints.ShowMessage(QStringLiteral("Processing file %1 of 3.").arg(i));
        EXPECT_EQ(hints.Text(), QStringLiteral("Processing file %1 of 3.").arg(i));
    }
    hints.ShowMessage(QStringLiteral("3 files updated."));
    EXPECT_EQ(hints.Text(), "3 files updated.");
}

TEST(AHintRotation, retiresEachHintOnlyOnceAndNeverTouchesTheLineForAnother) {
    ManualClock clock;
    HintRotation hints(clock.Fn());
    ASSERT_TRUE(hints.ShowContextHint(kHintContextNoPhoto));
    clock.Advance(kPastHold);
    ASSERT_TRUE(hints.RetireHint(kHintScroll));
    ASSERT_EQ(hints.Text(), Text(kHintDrop));

    clock.Advance(kPastHold);
    hints.ShowMessage("Error: Not a photo or video Veltrin can date..");
    // Past the hold on purpose: otherwise the hold alone would keep the message, and the calls
    // below would prove nothing.
    clock.Advance(kPastHold);
    EXPECT_FALSE(hints.RetireHint(kHintScroll));
    EXPECT_FALSE(hints.RetireHint(134));           // a number that is no hint
    EXPECT_EQ(hints.Text(), "Error: Not a photo or video Veltrin can date..");
}

TEST(AHintRotation, keepsAMessageWhenAHintIsRetiredWithinItsHold) {
    ManualClock clock;
    HintRotation hints(clock.Fn());
    hints.ShowMessage("1 file updated.");
    clock.Advance(100);
    // The result tells whether the hint was retired, not whether the line changed; here it is true
    // although the message stays.
    EXPECT_TRUE(hints.RetireHint(kHintDrop));
    EXPECT_EQ(hints.Text(), "1 file updated.");
    // The retired hint is gone for good: the next change of context skips it.
    clock.Advance(kPastHold);
    ASSERT_TRUE(hints.ShowContextHint(kHintContextNoPhoto));
    EXPECT_EQ(hints.Text(), Text(kHintScroll));
    clock.Advance(kPastHold);
    ASSERT_TRUE(hints.RetireHint(kHintScroll));
    // The drop hint, second in this context, is skipped, although it was retired without ever
    // having been shown.
    EXPECT_EQ(hints.Text(), Text(kHintSettings));
}

TEST(AHintRotation, writesMenuPromptsWithoutStartingAHoldOrRetiringAnything) {
    ManualClock clock;
    HintRotation hints(clock.Fn());
    ASSERT_TRUE(hints.ShowContextHint(kHintContextNoPhoto));
    clock.Advance(400);
    hints.ShowPrompt(QStringLiteral("Open program help."));
    EXPECT_EQ(hints.Text(), "Open program help.");
    clock.Advance(101);   // 501 ms after the hint, 101 ms after the prompt
    // An empty prompt is what a closing menu sends. With no result kept, it leaves the line empty.
    hints.ShowPrompt("");
    EXPECT_EQ(hints.Text(), "");
    // Had the prompt started a hold of its own, only 101 ms of it would have passed and this call
    // would be refused.
    ASSERT_TRUE(hints.ShowContextHint(kHintContextNoPhoto));
    EXPECT_EQ(hints.Text(), Text(kHintScroll));

    // Nor do prompts end the hold of a message.
    clock.Advance(kPastHold);
    hints.ShowMessage("2 files updated.");
    clock.Advance(100);
    hints.ShowPrompt("Make backup copies of original images.");
    hints.ShowPrompt("");
    clock.Advance(100);
    // 200 ms after the message its hold still counts, although the prompts have already wiped its
    // text. The line therefore stays empty instead of showing a hint early.
    EXPECT_FALSE(hints.ShowContextHint(kHintContextOnePhoto));
    EXPECT_EQ(hints.Text(), "");
}

TEST(AHintRotation, keepsABatchsResultThroughHintsAndPromptsUntilTheNextMessageOrItIsDismissed) {
    ManualClock clock;
    HintRotation hints(clock.Fn());
    const QString result = QStringLiteral("3 files updated.");
    hints.ShowResult(result);
    EXPECT_EQ(hints.Result(), result);
    // Far past any hold, so what keeps the line from here on is the result itself, not the time.
    clock.Advance(100'000);
    EXPECT_FALSE(hints.ShowContextHint(kHintContextNoPhoto));
    EXPECT_TRUE(hints.RetireHint(kHintResize)) << "retired all the same";
    EXPECT_EQ(hints.Text(), result);
    hints.ShowPrompt("Open program help.");
    EXPECT_EQ(hints.Text(), "Open program help.");
    hints.ShowPrompt("");
    EXPECT_EQ(hints.Text(), result) << "back as the menu closes";

    // Dismissed, the pane is empty and the next hint comes at once.
    EXPECT_TRUE(hints.DismissResult());
    EXPECT_EQ(hints.Text(), "");
    EXPECT_EQ(hints.Result(), "");
    // Returns true only when there was a result to take away.
    EXPECT_FALSE(hints.DismissResult());
    // The clock has not moved since the dismissal, so dismissing leaves no hold behind.
    EXPECT_TRUE(hints.ShowContextHint(kHintContextNoPhoto));
    EXPECT_EQ(hints.Text(), Text(kHintScroll));
    hints.ShowPrompt("");
    EXPECT_EQ(hints.Text(), "") << "no result to come back";

    // The next batch's progress takes its place, and holds only as a message does.
    hints.ShowResult(result);
    // An ordinary message drops the kept result for good; after its 500 ms hints are let in again.
    hints.ShowMessage("Processing file 1 of 2.");
    EXPECT_EQ(hints.Result(), "");
    EXPECT_FALSE(hints.ShowContextHint(kHintContextNoPhoto));
    clock.Advance(kPastHold);
    EXPECT_TRUE(hints.ShowContextHint(kHintContextNoPhoto));
}

// A shown main window with the bar at its bottom, as the frame will hold it.
struct WindowWithBar {
    // Shows the window and waits for it, so that the tests can measure real geometry and send
    // clicks as soon as they have the object.
    explicit WindowWithBar(HintBar::Clock clock) : bar(new HintBar(&window, std::move(clock))) {
        window.setStatusBar(bar);
        window.setCentralWidget(new QWidget);
        window.resize(468, 472);
        window.show();
        // Not an ASSERT, because the fatal form returns from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QLabel* Pane() const { return bar->findChild<QLabel*>(); }

    // Must stay above `bar`: members are built in the order of declaration, and the bar's
    // initialiser passes this window as its parent.
    QMainWindow window;
    // Owned by the window through Qt's parent relation, so it is not deleted here.
    HintBar* bar;
};

TEST(AHintBar, showsInItsOnePaneWhatItsRotationSays) {
    ManualClock clock;
    // A bare rotation on the same clock serves as the model: each step runs on both, and results
    // and texts must agree.
    HintRotation expected(clock.Fn());
    WindowWithBar w(clock.Fn());
    ASSERT_EQ(w.bar->findChildren<QLabel*>().size(), 1);

    // The same steps on both, with the bar's results and text following the rotation's.
    const std::vector<std::function<bool(HintRotation&, HintBar&)>> steps = {
        [](auto& r, auto& b) { return r.ShowContextHint(1) == b.ShowContextHint(1); },
        [](auto& r, auto& b) { return r.ShowContextHint(2) == b.ShowContextHint(2); },
        [](auto& r, auto& b) { return r.RetireHint(kHintScroll) == b.RetireHint(kHintScroll); },
        [](auto& r, auto& b) { return r.RetireHint(kHintScroll) == b.RetireHint(kHintScroll); },
        [](auto& r, auto& b) { return r.ShowContextHint(3) == b.ShowContextHint(3); },
        [](auto& r, auto& b) { r.ShowMessage("Processing file No. 0."), b.ShowMessage("Processing file No. 0."); return true; },
        [](auto& r, auto& b) { return r.ShowContextHint(1) == b.ShowContextHint(1); },
        [](auto& r, auto& b) { r.ShowPrompt("Open program help."), b.ShowPrompt("Open program help."); return true; },
        [](auto& r, auto& b) { return r.RetireHint(kHintCycle) == b.RetireHint(kHintCycle); },
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        // The uneven steps mix calls within and past a hold. The second comes 200 ms after the
        // first hint and is refused; the third, 600 ms after it, is past the hold.
        clock.Advance(i % 2 ? 200 : 400);
        EXPECT_TRUE(steps[i](expected, *w.bar));
        EXPECT_EQ(w.bar->Text(), expected.Text());
        // Whole, or cut with the whole text as its tooltip.
        EXPECT_EQ(w.Pane()->toolTip().isEmpty() ? w.Pane()->text() : w.Pane()->toolTip(), expected.Text());
    }
}

TEST(AHintBar, stretchesItsPaneAcrossTheBarAndNeverWidensTheWindow) {
    ManualClock clock;
    WindowWithBar w(clock.Fn());
    QLabel* pane = w.Pane();
    const int paneWidth = pane->width();
    w.window.resize(868, 472);
    // The window grew from 468 to 868, and the pane must take all 400 of it. Layout runs later
    // from the event loop, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->width() == paneWidth + 400; }, 5000)) << pane->width();

    w.window.resize(468, 472);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->width() == paneWidth; }, 5000)) << pane->width();
    w.bar->ShowMessage(QString(40, u'x') +
                       QStringLiteral("Nothing to do - no fields specified for update! Right-click to set options."));
    // The text laid out: the pane holds it, cut to its width, and nothing has grown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pane->text().isEmpty(); }, 5000));
    // Lets a postponed layout run, since a growth caused by the long text would otherwise come
    // after the checks and go unseen.
    QApplication::processEvents();
    EXPECT_EQ(pane->width(), paneWidth);
    EXPECT_EQ(w.window.width(), 468);
    // A label normally asks for the width of its text, which would keep the user from making the
    // window narrower.
    EXPECT_LT(w.window.minimumSizeHint().width(), 468);
}

TEST(AHintBar, cutsATextWiderThanItsPaneAtTheRightAndShowsItWholeAsTheTooltipAgainOnEachResize) {
    ManualClock clock;
    WindowWithBar w(clock.Fn());
    QLabel* pane = w.Pane();
    const QString hint = Text(kHintScroll);  // wider than the bar of a new user's window
    const auto textWidth = [&](const QString& text) { return pane->fontMetrics().horizontalAdvance(text); };
    // Guards the premise: in a font narrow enough for the hint to fit, the checks on cutting would
    // mean nothing.
    ASSERT_GT(textWidth(hint), pane->contentsRect().width());
    w.bar->ShowMessage(hint);
    EXPECT_EQ(w.bar->Text(), hint);
    EXPECT_TRUE(pane->text().endsWith(QChar(0x2026))) << pane->text().toStdString();
    // Without its last character, the ellipsis, the cut text must be an unchanged beginning of the
    // hint.
    EXPECT_TRUE(hint.startsWith(pane->text().chopped(1)));
    EXPECT_LE(textWidth(pane->text()), pane->contentsRect().width());
    EXPECT_EQ(pane->toolTip(), hint);

    // Wide enough, it is whole, without a tooltip; narrower again, cut again.
    w.window.resize(textWidth(hint) + 100, 472);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->text() == hint; }, 2000)) << pane->text().toStdString();
    EXPECT_EQ(pane->toolTip(), QString());
    w.window.resize(300, 472);
    // No new message is sent here, so the bar has to cut the text again from the whole one it
    // remembers.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->text() != hint; }, 2000));
    EXPECT_LE(textWidth(pane->text()), pane->contentsRect().width());
    EXPECT_EQ(pane->toolTip(), hint);

    // A short text is drawn as it is.
    w.bar->ShowMessage("3 files updated.");
    EXPECT_EQ(pane->text(), "3 files updated.");
    EXPECT_EQ(pane->toolTip(), QString());
}

TEST(AHintBar, offersTheDetailsOfItsMessageToAClickUntilAnotherTextTakesItsPlace) {
    ManualClock clock;
    WindowWithBar w(clock.Fn());
    int clicks = 0;
    // Counts the signals; every check below compares with this running total.
    QObject::connect(w.bar, &HintBar::detailsClicked, [&] { ++clicks; });
    const QPoint middle = w.bar->rect().center();
    w.bar->ShowMessage("2 files updated.");
    QTest::mouseClick(w.bar, Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_EQ(clicks, 0) << "a message without details";

    w.bar->ShowMessage("1 file updated, 1 failed - click for details");
    // Comes after ShowMessage because the offer belongs to the text now shown; a new text takes it
    // away.
    w.bar->OfferDetails();
    EXPECT_EQ(w.bar->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(w.bar, Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(w.bar, Qt::RightButton, Qt::NoModifier, middle);
    EXPECT_EQ(clicks, 1);
    // Retiring a hint within the hold keeps the message, and its details.
    w.bar->RetireHint(kHintDrop);
    // The label covers part of the bar, so a click that lands on it has to count as a click on the
    // bar.
    QTest::mouseClick(w.Pane(), Qt::LeftButton, Qt::NoModifier, w.Pane()->rect().center());
    EXPECT_EQ(clicks, 2) << "a click on the text itself";

    clock.Advance(kPastHold);
    ASSERT_TRUE(w.bar->ShowContextHint(kHintContextNoPhoto));
    // The offer goes with its message, otherwise a click on the hint would open details of
    // something no longer shown.
    EXPECT_FALSE(w.bar->DetailsOffered());
    EXPECT_EQ(w.bar->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(w.bar, Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_EQ(clicks, 2) << "the hint has no details";
}

TEST(AHintBar, keepsAResultAndItsDetailsThroughMenuPromptsUntilAClickTakesItAway) {
    ManualClock clock;
    WindowWithBar w(clock.Fn());
    int clicks = 0, dismissed = 0;
    QObject::connect(w.bar, &HintBar::detailsClicked, [&] { ++clicks; });
    QObject::connect(w.bar, &HintBar::resultDismissed, [&] { ++dismissed; });
    const QPoint middle = w.bar->rect().center();
    const QString failed = QStringLiteral("1 file updated, 1 failed - click for details");
    w.bar->ShowResult(failed);
    w.bar->OfferDetails();
    w.bar->ShowPrompt("Open program help.");
    // The offer belongs to the kept result, not to the text on view, so it outlasts the prompt
    // that covers it.
    EXPECT_TRUE(w.bar->DetailsOffered()) << "a prompt over the result takes nothing away";
    w.bar->ShowPrompt("");
    EXPECT_EQ(w.bar->Text(), failed);
    EXPECT_TRUE(w.bar->DetailsOffered());
    clock.Advance(100'000);
    EXPECT_FALSE(w.bar->ShowContextHint(kHintContextNoPhoto));
    EXPECT_EQ(w.Pane()->text(), failed);

    // The click opens the details and takes the result away.
    QTest::mouseClick(w.bar, Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_EQ(clicks, 1);
    // One left click sends both signals, and the second click below sends neither, as nothing is
    // left to dismiss.
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(w.bar->Text(), "");
    EXPECT_FALSE(w.bar->DetailsOffered());
    EXPECT_EQ(w.bar->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(w.bar, Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(dismissed, 1);

    // A result without details goes at a click on its text, a right click leaves it.
    w.bar->ShowResult("2 files updated.");
    QTest::mouseClick(w.Pane(), Qt::RightButton, Qt::NoModifier, w.Pane()->rect().center());
    EXPECT_EQ(w.bar->Text(), "2 files updated.");
    QTest::mouseClick(w.Pane(), Qt::LeftButton, Qt::NoModifier, w.Pane()->rect().center());
    // Only the dismissal is counted: without an offer of details the click sends no
    // detailsClicked.
    EXPECT_EQ(dismissed, 2);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(w.bar->ShowContextHint(kHintContextNoPhoto));
    EXPECT_EQ(w.bar->Text(), Text(kHintScroll));
}

TEST(AHintBar, showsABatchsProgressWithABarAndACancelButtonUntilItEnds) {
    ManualClock clock;
    WindowWithBar w(clock.Fn());
    int cancels = 0;
    QObject::connect(w.bar, &HintBar::cancelClicked, [&] { ++cancels; });
    EXPECT_FALSE(w.bar->ProgressShown());
    // The text names the file being worked on, one more than those done but never beyond the
    // total: 0 of 3 done reads "file 1 of 3", while 2 and 3 done both read "file 3 of 3". The
    // bar's value is the plain count done.
    const struct {
        int done, total;
        const char* text;
    } steps[] = {{0, 3, "Processing file 1 of 3."}, {2, 3, "Processing file 3 of 3."}, {3, 3, "Processing file 3 of 3."}};
    for (const auto& step : steps) {
        w.bar->ShowProgress(step.done, step.total);
        EXPECT_EQ(w.bar->Text().toStdString(), step.text);
        EXPECT_TRUE(w.bar->ProgressShown());
        EXPECT_EQ(w.bar->ProgressValue(), step.done);
    }
    auto* cancel = w.bar->findChild<QToolButton*>();
    ASSERT_NE(cancel, nullptr);
    // The click only sends the signal; the test then ends the progress itself, as the owner of a
    // batch would.
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    w.bar->EndProgress();
    EXPECT_FALSE(w.bar->ProgressShown());
}

TEST(AHintBar, runsOnTheProgramsClockWhenGivenNone) {
    // Built without a clock or a parent and never shown: the hold works without a window.
    HintBar bar;
    bar.ShowMessage("1 file updated.");
    EXPECT_FALSE(bar.ShowContextHint(kHintContextNoPhoto));
    // Refused until the program's clock has moved past the hold.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.ShowContextHint(kHintContextNoPhoto); }, 5000));
    // The condition of the wait is itself the call that shows the hint, so the text is already
    // there once the wait succeeds.
    EXPECT_EQ(bar.Text(), Text(kHintScroll));
}

}  // namespace
}  // namespace veltrin
