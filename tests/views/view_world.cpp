// Widgets need a running QApplication and the calendar its style's fonts: both are
// made once for the whole test binary, as the main frame makes them, and dropped in
// the reverse order.
#include "view_world.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/draw_context.h"
#include "support/temp_dir.h"

namespace veltrin::testing {
namespace {

std::unique_ptr<QApplication> app;
std::unique_ptr<CalStyle> style;

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "views_tests";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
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

bool RecordingHost::Retired(int hint) const { return std::find(retired.begin(), retired.end(), hint) != retired.end(); }

ViewWorld::ViewWorld(int year, int month, int day, int offset) {
    settings.year = year;
    settings.month = month;
    settings.day = day;
    settings.offset = offset;
}

std::vector<std::filesystem::path> CopyCameraFiles(const std::filesystem::path& folder,
                                                   const std::vector<std::string>& names) {
    std::vector<std::filesystem::path> copies;
    for (const auto& name : names) {
        copies.push_back(folder / name);
        std::filesystem::copy_file(CorpusDir() / name, copies.back());
    }
    return copies;
}

}  // namespace veltrin::testing
