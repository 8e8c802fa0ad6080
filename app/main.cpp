#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/veltrin_app.h"
#include "cli/stamp_command.h"
#include "core/dates.h"
#include "core/settings.h"

namespace {

// Whether Qt can open a window at all; without one QApplication would abort.
bool HasDisplay() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    // The command line never needs a display: no application object is made for it.
    if (argc >= 2 && std::strcmp(argv[1], "stamp") == 0) return veltrin::RunStampCommand(argc - 2, argv + 2);
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << "Usage: veltrin              open the calendar window\n"
                     "       veltrin stamp ...    date photos from the command line (veltrin stamp --help)\n"
                     "       veltrin --version\n";
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "veltrin " << VELTRIN_VERSION << "\n";
        return 0;
    }
    if (!HasDisplay()) {
        std::cerr << "veltrin: no display to open the window on (DISPLAY is not set); "
                     "'veltrin stamp' dates photos without one\n";
        return 1;
    }

    veltrin::LoadLocaleNames();
    QApplication qt(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("veltrin"));
    int rc = 0;
    {
        // Made after the Qt application and gone before it: its fonts and window need it.
        veltrin::CVeltrinApp app(veltrin::DefaultSettingsPath());
        if (!app.InitInstance()) return 1;
        rc = QApplication::exec();
    }
    return rc;
}
