#include "app/frame_actions.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QUndoStack>
#include <QWidget>

#include "app/hint_bar.h"
#include "control/photo_controller.h"
#include "app/app_settings.h"
#include "core/switches.h"
#include "platform/ui_text.h"
#include "res/commands.h"

namespace veltrin {

namespace {

// The prompt the hint bar shows while a menu item is highlighted.
QString PromptOf(int command) {
    if (const SwitchRow* row = SwitchOfCommand(command)) return UiTranslate("Switches", row->prompt);
    switch (command) {
        case kCmdShowFolder:
            return FrameActions::tr("Show every photo of a folder on the day it carries, without changing it.");
        case kCmdAbout:
            return FrameActions::tr("Display program information, version number and copyright.");
        case kCmdHelp:
            return FrameActions::tr("Open program help.");
        case kCmdShowToday:
            return FrameActions::tr("Show today's day on the calendar (Home).");
        case kCmdGoToDate:
            return FrameActions::tr("Show the calendar at a day you choose (Ctrl+G).");
        default:
            return {};
    }
}

// A hidden action that gives the window a key.
QAction* KeyOf(QWidget& window, const QKeySequence& key) {
    auto* action = new QAction(&window);
    action->setShortcut(key);
    window.addAction(action);
    return action;
}

}  // namespace

FrameActions::FrameActions(QWidget& window, Settings& settings, const PhotoController& controller)
    : QObject(&window), window_(window), settings_(settings), controller_(controller) {
    Add(kCmdHelp, tr("&Help"))->setShortcut(QKeySequence(Qt::Key_F1));
    Add(kCmdAbout, tr("&About"))
        ->setShortcuts({QKeySequence(Qt::AltModifier | Qt::Key_Return), QKeySequence(Qt::AltModifier | Qt::Key_Enter)});
    Add(kCmdShowFolder, tr("Show photos from a folder..."));
    // The menu items are greyed when there is nothing to undo or to do again; the keys
    // still answer, saying so.
    undo_ = Add(kCmdUndoLastDrop, tr("Undo"));
    undo_->setStatusTip(tr("Give the photos of the latest operation back what they held before it (Ctrl+Z)."));
    redo_ = new QAction(tr("Redo"), &window_);
    redo_->setStatusTip(tr("Do the latest operation undone again (Ctrl+Shift+Z)."));
    window_.addAction(redo_);
    undoKey_ = KeyOf(window_, QKeySequence(Qt::ControlModifier | Qt::Key_Z));
    redoKey_ = KeyOf(window_, QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z));
    // The report has no command number: it is reached by the menu and the hint bar.
    lastReport_ = new QAction(tr("Last report..."), &window_);
    lastReport_->setStatusTip(tr("List every file of the last batch with what became of it and why."));
    // Finding a day: the same as scrolling, so they stay open while a batch runs.
    QAction* today = Add(kCmdShowToday, tr("Show today"));
    today->setShortcut(QKeySequence(Qt::Key_Home));
    QAction* goTo = Add(kCmdGoToDate, tr("Go to date..."));
    goTo->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_G));
    cancel_ = KeyOf(window_, QKeySequence(Qt::Key_Escape));

    for (const SwitchRow& row : Switches()) {
        QAction* action = Add(CommandOfSwitch(row), UiTranslate("Switches", row.menuText));
        action->setCheckable(true);
        // The window sees to the one that changes the window itself.
        if (!row.member) continue;
        // Takes effect from the next drop; saved at exit.
        bool StampOptions::*member = row.member;
        connect(action, &QAction::triggered, this, [this, member](bool on) {
            settings_.stamp.*member = on;
            Update();
        });
    }
    const QUndoStack& stack = controller_.UndoStack();
    connect(&stack, &QUndoStack::indexChanged, this, &FrameActions::Update);
    connect(&stack, &QUndoStack::undoTextChanged, this, &FrameActions::Update);
    connect(&stack, &QUndoStack::redoTextChanged, this, &FrameActions::Update);
    Update();
}

QAction* FrameActions::Add(int command, const QString& text) {
    auto* action = new QAction(text, &window_);
    action->setData(command);
    action->setStatusTip(PromptOf(command));
    actions_[command] = action;
    window_.addAction(action);
    return action;
}

QAction* FrameActions::Action(int command) const {
    const auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

void FrameActions::Update() {
    for (const SwitchRow& row : Switches()) {
        actions_.at(CommandOfSwitch(row))->setChecked(row.member ? settings_.stamp.*row.member : settings_.window.on_top);
    }
    // Creating DateTimeOriginal is part of writing it.
    actions_.at(CommandOfSwitch(*SwitchOfKey("insert_datetime_original")))
        ->setEnabled(settings_.stamp.update_datetime_original);
    const bool busy = controller_.Busy();
    const QUndoStack& stack = controller_.UndoStack();
    undo_->setText(stack.canUndo() ? tr("Undo %1").arg(stack.undoText()) : tr("Undo"));
    redo_->setText(stack.canRedo() ? tr("Redo %1").arg(stack.redoText()) : tr("Redo"));
    undo_->setEnabled(!busy && stack.canUndo());
    redo_->setEnabled(!busy && stack.canRedo());
    actions_.at(kCmdShowFolder)->setEnabled(!busy);
    lastReport_->setEnabled(!controller_.ReportLines().empty());
}

QMenu* FrameActions::BuildOptionsMenu(QWidget* parent) {
    Update();
    auto* menu = new QMenu(QStringLiteral("Info"), parent);
    for (const int command : {kCmdHelp, kCmdAbout, kCmdShowFolder}) menu->addAction(Action(command));
    menu->addAction(undo_);
    menu->addAction(redo_);
    menu->addAction(lastReport_);
    for (const int command : {kCmdShowToday, kCmdGoToDate}) menu->addAction(Action(command));
    for (const MenuGroup group : {MenuGroup::Fields, MenuGroup::Time, MenuGroup::Window}) {
        menu->addSeparator();
        for (const SwitchRow& row : Switches()) {
            if (row.group == group) menu->addAction(Action(CommandOfSwitch(row)));
        }
    }
    return menu;
}

QString BusyText() {
    return FrameActions::tr("Photos are being dated: this waits until they are done (Esc stops them).");
}

void ShowPromptsOf(QMenu& menu, HintBar& hints, const PhotoController& controller) {
    // The prompt of the highlighted item, or why it is greyed while a batch runs; these
    // writes leave the hints' clock alone.
    QObject::connect(&menu, &QMenu::hovered, &hints, [&menu, &hints, &controller](QAction* action) {
        // An action hovered elsewhere (its menu closed) has no prompt to show here.
        if (!menu.isVisible()) return;
        const bool waiting = !action->isEnabled() && controller.Busy();
        hints.ShowPrompt(waiting ? BusyText() : action->statusTip());
    });
    QObject::connect(&menu, &QMenu::aboutToHide, &hints, [&hints] { hints.ShowPrompt(QString()); });
}

}  // namespace veltrin
