// "Last report": every file of the last batch with what became of it and why.
#pragma once

#include <QByteArray>
#include <QDialog>

#include <filesystem>
#include <vector>

#include "control/batch_summary.h"

class QPushButton;
class QTreeWidget;

namespace veltrin {

// One row a file, in the batch's order until a column's header sorts the rows by that
// column. Ctrl+C copies the selected rows, "Copy all" every row, as tab-separated lines
// (file, outcome, reason) in the order shown, each path as its own bytes.
class ReportDialog : public QDialog {
    Q_OBJECT

public:
    explicit ReportDialog(QWidget* parent = nullptr);

    // Shows these lines in place of those shown, sorted as the rows were.
    void SetLines(const std::vector<ReportLine>& lines);
    // The rows as the clipboard gets them, the selected ones or all: each path as the
    // bytes of its name, the rest in the locale's encoding.
    QByteArray RowsBytes(bool selectedOnly) const;
    // The path of the row shown at that place, with every byte of its name.
    std::filesystem::path PathOf(int row) const;

    QTreeWidget* table;
    QPushButton* copyAll;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Copy(bool selectedOnly) const;
};

}  // namespace veltrin
