/*
 * Checks the About box and the program's icon. The box tests show a real dialog, so they need a Qt
 * platform that can expose windows; they read its labels, button and geometry, then close it by
 * mouse and by key. The icon tests take the picture files of the source tree as the list of what
 * to expect, so a PNG added there is covered without a change here.
 */
#include "app/about_dialog.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "tests/app/qt_printers.h"

#include <functional>

namespace veltrin {
namespace {

TEST(AnAboutBox, showsTheIconThenNameAndVersionWithOkAtTheTopRight) {
    CAppAboutDlg box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.windowTitle(), "About Veltrin");
    EXPECT_TRUE(box.isModal());

    QLabel* icon = nullptr;
    QLabel* text = nullptr;
    // The labels are told apart by content: the one with a pixmap is the icon. If both were of one
    // kind, the other pointer would stay null and the next assertion would stop the test.
    for (QLabel* label : box.findChildren<QLabel*>()) (label->pixmap().isNull() ? text : icon) = label;
    ASSERT_TRUE(icon && text);
    EXPECT_EQ(text->text(), QStringLiteral("Veltrin, version " VELTRIN_VERSION));
    const QPushButton* ok = box.findChild<QPushButton*>();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());

    EXPECT_LT(icon->geometry().right(), text->geometry().left());
    EXPECT_LT(text->geometry().right(), ok->geometry().left());
    EXPECT_LE(ok->geometry().top(), text->geometry().bottom());
}

TEST(AnAboutBox, closesWithOk) {
    // Return goes to the box, not to the button, so it works only through the dialog's default
    // button.
    const std::pair<const char*, std::function<void(CAppAboutDlg&)>> ways[] = {
        {"a click on OK", [](CAppAboutDlg& box) { QTest::mouseClick(box.findChild<QPushButton*>(), Qt::LeftButton); }},
        {"Enter", [](CAppAboutDlg& box) { QTest::keyClick(&box, Qt::Key_Return); }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        CAppAboutDlg box;
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        close(box);
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(box.result(), QDialog::Accepted);
    }
}

TEST(TheProgramIcon, hasAPictureForEverySizeDrawn) {
    const QIcon icon = VeltrinIcon();
    const QFileInfoList drawn = QDir(VELTRIN_SOURCE_DIR "/res/icons").entryInfoList({"veltrin-*.png"}, QDir::Files);
    ASSERT_FALSE(drawn.isEmpty());
    for (const QFileInfo& file : drawn) {
        SCOPED_TRACE(file.fileName().toStdString());
        // "veltrin-48.png" has the base name "veltrin-48", whose part after the dash gives 48.
        const int size = file.completeBaseName().section('-', 1).toInt();
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        const QImage picture = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        // Fatal, because the pixel reads below rely on this size.
        ASSERT_EQ(picture.size(), QSize(size, size));
        // Drawn on a clear ground: the corner is see-through, the middle is not.
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(picture.pixel(size / 2, size / 2)), 255);
    }
}

TEST(TheProgramIcon, isDrawnAsAWellFormedSquareSvg) {
    QFile file(VELTRIN_SOURCE_DIR "/res/veltrin.svg");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader svg(&file);
    ASSERT_TRUE(svg.readNextStartElement());
    EXPECT_EQ(svg.name(), QStringLiteral("svg"));
    EXPECT_EQ(svg.namespaceUri(), QStringLiteral("http://www.w3.org/2000/svg"));
    const QStringList viewBox = svg.attributes().value("viewBox").toString().split(' ');
    ASSERT_EQ(viewBox.size(), 4);
    EXPECT_EQ(viewBox[2], viewBox[3]);
    while (!svg.atEnd()) svg.readNext();
    // The parser reports only errors it has reached, hence the read to the end first.
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
}

}  // namespace
}  // namespace veltrin
