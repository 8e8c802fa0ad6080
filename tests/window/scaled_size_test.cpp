// The window's size on a desktop that scales by 2 (run with QT_SCALE_FACTOR=2 on an
// offscreen screen of 3200 x 2400 pixels with window frames, tests/window/CMakeLists.txt):
// the settings file holds the size in the desktop's logical pixels, the same numbers a
// desktop at 100% opens the window with, never the screen's pixels, which would double
// the window at each start.
#include <QApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>

#include "app/main_frame.h"
#include "app/veltrin_app.h"
#include "core/ini_file.h"
#include "core/settings.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

using testing::EnvVarGuard;
using testing::TempDir;

TEST(AWindowOnADesktopScaledBy2, keepsItsSizeInLogicalPixelsFromStartToStartAsAt100Percent) {
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "ctest runs this with QT_SCALE_FACTOR=2";
    TempDir dir;
    EnvVarGuard config("XDG_CONFIG_HOME"), cache("XDG_CACHE_HOME");
    config.Set((dir / "config").string());
    cache.Set((dir / "cache").string());
    const std::filesystem::path ini = dir / "config" / "veltrin" / "veltrin.ini";
    std::filesystem::create_directories(ini.parent_path());
    // As a desktop at 100% saved it.
    testing::WriteText(ini, "[interface]\nyear=2007\nmonth=3\nday=1\nwidth=700\nheight=560\n");
    const struct {
        const char* name;
        int width, height;  // the outer size the user gives it, in logical pixels; 0: none
    } starts[] = {{"opened as saved at 100%", 0, 0}, {"resized", 640, 500}, {"opened again", 0, 0}};
    int width = 700, height = 560;
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        {
            CVeltrinApp app(DefaultSettingsPath());
            ASSERT_TRUE(app.InitInstance());
            CMainFrame& frame = *app.mainFrame();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
            QApplication::processEvents();
            const QSize border = frame.frameGeometry().size() - frame.size();
            if (start.width) {
                frame.resize(QSize(start.width, start.height) - border);
                QApplication::processEvents();
                width = start.width;
                height = start.height;
            }
            EXPECT_EQ(frame.frameGeometry().width(), width);
            EXPECT_EQ(frame.frameGeometry().height(), height);
            // The screen's pixels are twice as many each way: what must not be saved.
            EXPECT_EQ(frame.devicePixelRatioF(), 2.0);
            frame.close();
        }
        const IniFile saved = IniFile::Load(ini);
        EXPECT_EQ(saved.Get("interface", "width"), std::to_string(width));
        EXPECT_EQ(saved.Get("interface", "height"), std::to_string(height));
    }
}

}  // namespace
}  // namespace veltrin
