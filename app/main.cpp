#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include <cstring>

#include "cli/stamp_command.h"
#include "core/dates.h"
#include "core/messages.h"
#include "core/settings.h"

int main(int argc, char** argv) {
    // The command line never needs a display: no application object is made for it.
    if (const auto status = veltrin::RunWithoutWindow(argc, argv)) return *status;

    veltrin::LoadLocaleNames();
    veltrin::Settings settings = veltrin::LoadSettings(veltrin::DefaultSettingsPath());

    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QString::fromStdString(veltrin::MessageText(veltrin::kMsgTitle)));
    window.resize(settings.width, settings.height);
    auto* placeholder = new QLabel(QObject::tr("The calendar is not part of this build yet.\n"
                                               "Use 'veltrin stamp --help' to date photos from the command line."));
    placeholder->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(placeholder);
    window.statusBar()->showMessage(QString::fromStdString(veltrin::MessageText(137)));
    window.show();
    const int rc = QApplication::exec();

    settings.width = window.width();
    settings.height = window.height();
    veltrin::SaveSettings(settings);
    return rc;
}
