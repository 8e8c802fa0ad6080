// Fonts need a running QGuiApplication, and the calendar needs CalStyle's fonts: make
// both once for the whole test binary, as the main frame does when it is created, and
// drop them in the reverse order, the style before the application.
#include "qt_environment.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

#include "platform/draw_context.h"

namespace veltrin::testing {
namespace {

std::unique_ptr<QGuiApplication> app;
std::unique_ptr<CalStyle> style;

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "calendar_tests";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
        style = std::make_unique<CalStyle>();
        QImage window = MakeBitmap(1, 1);
        DrawContext dc(window);
        style->CreateFonts(dc);
    }
    void TearDown() override {
        style.reset();
        app.reset();
    }
};

[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

CalStyle& TestStyle() { return *style; }

}  // namespace veltrin::testing
