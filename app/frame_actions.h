// The window's commands as actions: each with its text, prompt and keys, checked and
// greyed as the settings and the running batch say, and the options menu made of them.
// Undo and Redo name the operation they give back or do again. The window connects
// what each does.
#pragma once

#include <QObject>

#include <map>

class QAction;
class QMenu;
class QWidget;

namespace veltrin {

class HintBar;
class PhotoController;
struct Settings;

class FrameActions : public QObject {
    Q_OBJECT

public:
    // The actions belong to the window, whose keys they answer.
    FrameActions(QWidget& window, Settings& settings, const PhotoController& controller);

    // The action of a command of the frame; none for a view's step.
    QAction* Action(int command) const;
    // Reached by the menu and the hint bar, without a command number.
    QAction* LastReport() const { return lastReport_; }
    // The menu items; Ctrl+Z and Ctrl+Shift+Z answer even when they are greyed.
    QAction* Undo() const { return undo_; }
    QAction* Redo() const { return redo_; }
    QAction* UndoKey() const { return undoKey_; }
    QAction* RedoKey() const { return redoKey_; }
    // Esc: stops a running batch after the file in hand.
    QAction* Cancel() const { return cancel_; }

    // Checks and greys every action as the settings and the controller are now.
    void Update();
    // The options menu as the user sees it, made afresh each time it opens; the caller
    // shows it and deletes it.
    QMenu* BuildOptionsMenu(QWidget* parent);

private:
    QAction* Add(int command, const QString& text);

    QWidget& window_;
    Settings& settings_;
    const PhotoController& controller_;
    std::map<int, QAction*> actions_;
    QAction* lastReport_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* undoKey_ = nullptr;
    QAction* redoKey_ = nullptr;
    QAction* cancel_ = nullptr;
};

// Why a drop, a drag or a command waits.
QString BusyText();

// While the menu is open the hint bar shows the highlighted item's prompt, or why it is
// greyed while a batch runs.
void ShowPromptsOf(QMenu& menu, HintBar& hints, const PhotoController& controller);

}  // namespace veltrin
