// Fonts need a running QGuiApplication, and the calendar needs CalStyle's fonts: make
// both once for the whole test binary, as the main frame does when it is created.
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "calendar/cal_style.h"
#include "platform/draw_context.h"

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "calendar_tests";
        static char* argv[] = {name, nullptr};
        // Left alive to the end: CalStyle's fonts are released after the tests, at exit.
        new QGuiApplication(argc, argv);
        QImage window = veltrin::MakeBitmap(1, 1);
        veltrin::DrawContext dc(window);
        veltrin::TheCalStyle().CreateFonts(dc);
    }
};

[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
