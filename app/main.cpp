#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "app/main_frame.h"
#include "app/veltrin_app.h"
#include "core/dates.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/translation.h"
#include "platform/ui_text.h"

namespace {

// Whether Qt can open a window at all; without one QApplication would abort.
bool HasDisplay() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// The files and folders named on the command line, as the bytes they were given in;
// "--" ends the options. None, after a message, for an option the program does not know.
std::optional<std::vector<std::filesystem::path>> NamedPaths(int argc, char** argv) {
    std::vector<std::filesystem::path> named;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        if (options && std::strcmp(argv[i], "--") == 0) {
            options = false;
        } else if (options && argv[i][0] == '-' && argv[i][1] != '\0') {
            std::cerr << "veltrin: "
                      << veltrin::FillIn(
                             veltrin::Translator::FromEnvironment()(
                                 "Program", QT_TRANSLATE_NOOP("Program", "unknown option %s (veltrin --help)")),
                             "%s", {argv[i]})
                      << "\n";
            return std::nullopt;
        } else {
            named.emplace_back(argv[i]);
        }
    }
    return named;
}

// How long the photos named wait for the window to appear, in steps of 20 ms.
constexpr int kShowWaitSteps = 50;

// Places the photos once the window is on the screen, so that its hint bar can count
// them as they are placed; at the latest after a second, shown or not.
void OpenWhenShown(veltrin::CMainFrame* frame, std::vector<std::filesystem::path> named, int stepsLeft) {
    const QWindow* window = frame->windowHandle();
    if ((window && window->isExposed()) || stepsLeft <= 0) {
        frame->ShowPhotos(named);
        return;
    }
    QTimer::singleShot(20, frame, [frame, named = std::move(named), stepsLeft]() mutable {
        OpenWhenShown(frame, std::move(named), stepsLeft - 1);
    });
}

}  // namespace

// The window program: `veltrin` starts it for every command line that is not the
// command line's own (stamp, --help, --version).
int main(int argc, char** argv) {
    if (!HasDisplay()) {
        std::cerr << "veltrin: "
                  << veltrin::Translator::FromEnvironment()(
                         "Program", QT_TRANSLATE_NOOP("Program",
                                                      "no display to open the window on (DISPLAY is not set); 'veltrin "
                                                      "stamp' dates photos without one"))
                  << "\n";
        return 1;
    }

    veltrin::LoadLocaleNames();
    // Qt takes its own options (-platform, -display, ...) out of the list first.
    QApplication qt(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltrin"));
    veltrin::InstallTranslations(QLocale::system());
    const auto named = NamedPaths(argc, argv);
    if (!named) return 2;
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.veltrin.Veltrin"));
    int rc = 0;
    {
        // Made after the Qt application and gone before it: its fonts and window need it.
        veltrin::CVeltrinApp app(veltrin::DefaultSettingsPath());
        if (!app.InitInstance()) return 1;
        if (!named->empty()) OpenWhenShown(app.mainFrame(), *named, kShowWaitSteps);
        rc = QApplication::exec();
    }
    return rc;
}
