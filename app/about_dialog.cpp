#include "app/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui_text.h"

namespace veltrin {

namespace {

constexpr int kIconSize = 32;

}  // namespace

QIcon VeltrinIcon() {
    // Drawn as veltrin.svg; the pictures at fixed sizes need no SVG support in Qt.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/veltrin/veltrin-%1.png").arg(size), QSize(size, size));
    return icon;
}

CAppAboutDlg::CAppAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About Veltrin"));
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(VeltrinIcon().pixmap(kIconSize, kIconSize));
    icon->setAlignment(Qt::AlignTop);

    const QString name = tr("Veltrin");
    auto* text = new QLabel(tr("%1, version %2").arg(name, QStringLiteral(VELTRIN_VERSION)), this);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Icon at the left, the text beside it, OK at the top right.
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addStretch(1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    row->addSpacing(24);
    row->addLayout(buttons);
    row->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace veltrin
