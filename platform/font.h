// Fonts made from the default user-interface font with another face, height and weight.
#pragma once

#include <QFont>
#include <QString>

namespace veltrin {

class Font {
public:
    // Weights run from 100 to 900: 400 is normal, 700 bold, 900 black.
    static constexpr int kBold = 700;

    Font() = default;
    // A negative height is the character (em) height in pixels; a positive one the
    // cell height, ascent plus descent, which the font is made as large as fits.
    // Other attributes are those of the default user-interface font; letters are
    // drawn without antialiasing so that every pixel lands where it is measured.
    static Font FromDefaultGui(const QString& face, int height, int weight);
    static int DefaultGuiWeight();

    const QFont& qfont() const { return font_; }

private:
    explicit Font(const QFont& font) : font_(font) {}
    QFont font_;
};

}  // namespace veltrin
