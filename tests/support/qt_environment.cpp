// Widgets need a running QApplication and fonts outlive nothing that made them: the
// application is made once before the first test, and the style, made on demand, goes
// before the application at the end, the order the main frame keeps. The application
// speaks English with its plural forms, as the program does under the C locale.
#include "support/qt_environment.h"

#include <QApplication>
#include <QImage>
#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

#include "platform/draw_context.h"
#include "platform/ui_text.h"

namespace veltrin::testing {
namespace {

std::unique_ptr<QApplication> app;
std::unique_ptr<CalStyle> style;

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "veltrin_tests";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        InstallTranslations(QLocale::c());
    }
    void TearDown() override {
        style.reset();
        app.reset();
    }
};

[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

CalStyle& TestStyle() {
    if (!style) {
        style = std::make_unique<CalStyle>();
        QImage window = MakeBitmap(1, 1);
        DrawContext dc(window);
        style->CreateFonts(dc);
    }
    return *style;
}

}  // namespace veltrin::testing
