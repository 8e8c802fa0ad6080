// "Last report": every file of the last batch with what became of it and why.
#pragma once

#include <QDialog>
#include <QString>

#include <vector>

#include "control/batch_summary.h"

class QPushButton;
class QTreeWidget;

namespace veltrin {

// One row a file, in the batch's order until a column's header sorts the rows by that
// column. Ctrl+C copies the selected rows, "Copy all" every row, as tab-separated lines
// (file, outcome, reason) in the order shown.
class ReportDialog : public QDialog {
    Q_OBJECT

public:
    explicit ReportDialog(QWidget* parent = nullptr);

    // Shows these lines in place of those shown, sorted as the rows were.
    void SetLines(const std::vector<ReportLine>& lines);
    // The rows as the clipboard gets them: the selected ones, or all.
    QString RowsText(bool selectedOnly) const;

    QTreeWidget* table;
    QPushButton* copyAll;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Copy(bool selectedOnly) const;
};

}  // namespace veltrin
