// The About box and the program's icon.
#pragma once

#include <QDialog>
#include <QIcon>

namespace veltrin {

// The program icon: a calendar page with a photo. Also the window icon.
QIcon VeltrinIcon();

// "About Veltrin": the icon, the name with the version of this build, and OK.
class CAppAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAppAboutDlg(QWidget* parent = nullptr);
};

}  // namespace veltrin
