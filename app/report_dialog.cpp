#include "app/report_dialog.h"

#include <QAction>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrin {

namespace {

// No underlying type named: lupdate reads "enum X : int" as a class and files every
// tr() of this file under the wrong context, which leaves them untranslated.
enum Column { kFile, kOutcome, kReason, kColumns };

// The widest the file column grows to fit its paths; a longer one keeps its file name
// in sight and shows whole in its tooltip.
constexpr int kWidestFileColumn = 420;

}  // namespace

ReportDialog::ReportDialog(QWidget* parent)
    : QDialog(parent), table(new QTreeWidget(this)), copyAll(new QPushButton(tr("Copy all"), this)) {
    setWindowTitle(tr("Last report"));
    table->setColumnCount(kColumns);
    table->setHeaderLabels({tr("File"), tr("Outcome"), tr("Reason")});
    table->setRootIsDecorated(false);
    table->setUniformRowHeights(true);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A long path keeps its file name in sight.
    table->setTextElideMode(Qt::ElideMiddle);
    // No column chosen yet: the rows keep the batch's order.
    table->header()->setSortIndicator(-1, Qt::AscendingOrder);
    table->setSortingEnabled(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(copyAll, QDialogButtonBox::ActionRole);
    // Not the default button: Enter in the list must not copy.
    copyAll->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(copyAll, &QPushButton::clicked, this, [this] { Copy(false); });

    // The list would copy its current cell alone: Ctrl+C there copies the selected rows,
    // as it does anywhere else in the window.
    table->installEventFilter(this);
    auto* copy = new QAction(this);
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, [this] { Copy(true); });
    addAction(copy);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(buttons);
    resize(760, 360);
}

void ReportDialog::SetLines(const std::vector<ReportLine>& lines) {
    // Rows go in as they are and are sorted once, as the user last chose.
    table->setSortingEnabled(false);
    table->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(lines.size()));
    for (const ReportLine& line : lines) {
        const QString file = QString::fromLocal8Bit(line.file.native());
        auto* row = new QTreeWidgetItem(QStringList{file, line.outcome, line.reason});
        // The name shown may have lost bytes the locale cannot decode; the row keeps them.
        row->setData(kFile, Qt::UserRole, QByteArray::fromStdString(line.file.native()));
        row->setToolTip(kFile, file);
        row->setToolTip(kOutcome, line.outcome);
        row->setToolTip(kReason, line.reason);
        rows.push_back(row);
    }
    table->addTopLevelItems(rows);
    table->setSortingEnabled(true);
    // Each column as wide as its longest text or heading, in any language; only a long
    // path is shortened, in its middle.
    for (const int column : {kFile, kOutcome, kReason}) table->resizeColumnToContents(column);
    table->setColumnWidth(kFile, std::min(table->columnWidth(kFile), kWidestFileColumn));
}

std::filesystem::path ReportDialog::PathOf(int row) const {
    return table->topLevelItem(row)->data(kFile, Qt::UserRole).toByteArray().toStdString();
}

void ReportDialog::Copy(bool selectedOnly) const {
    // The paths as their bytes, as a terminal or an editor takes them back: a name that
    // is not valid in the locale's encoding would otherwise paste with U+FFFD in place
    // of its bytes, naming no file. Plain text only: a list of file URLs would make a
    // paste in a file manager copy the photos themselves.
    auto* rows = new QMimeData;
    rows->setData(QStringLiteral("text/plain"), RowsBytes(selectedOnly));
    QGuiApplication::clipboard()->setMimeData(rows);
}

bool ReportDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        if (event->type() == QEvent::KeyPress) Copy(true);
        // Overridden: the key comes here as a key press, never to the list's own copy.
        event->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QByteArray ReportDialog::RowsBytes(bool selectedOnly) const {
    QByteArray bytes;
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = table->topLevelItem(i);
        if (selectedOnly && !row->isSelected()) continue;
        bytes += row->data(kFile, Qt::UserRole).toByteArray() + '\t' + row->text(kOutcome).toLocal8Bit() + '\t' +
                 row->text(kReason).toLocal8Bit() + '\n';
    }
    return bytes;
}

}  // namespace veltrin
