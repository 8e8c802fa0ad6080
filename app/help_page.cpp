#include "app/help_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include "platform/ui_text.h"

namespace veltrin {

namespace {

const QString kPageName = QStringLiteral("veltrin.html");
// The page in a language: veltrin.de.html.
const QString kLocalPageName = QStringLiteral("veltrin.%1.html");
// The page's folder below a data folder (share/ of a prefix).
const QString kDataSubdir = QStringLiteral("veltrin");

// A folder below base; nothing when base is not an absolute path, since a relative one
// would be looked up in the current folder, which can be anything.
QString Below(const QString& base, const QString& relative) {
    if (base.isEmpty() || QDir::isRelativePath(base)) return {};
    return QDir::cleanPath(base + QLatin1Char('/') + relative);
}

QString PageIn(const QString& folder, const QString& name) {
    if (folder.isEmpty()) return {};
    const QFileInfo page(QDir(folder).filePath(name));
    return page.isFile() ? page.absoluteFilePath() : QString();
}

}  // namespace

QString FindHelpPage(const QString& programDir, const QString& language) {
    // Beside the program first, so a build folder shows its own page over an installed one;
    // then the prefix the program is installed in, wherever that is; then the desktop's
    // data folders.
    QStringList folders{Below(programDir, QStringLiteral(".")),
                        Below(programDir, QStringLiteral(VELTRIN_PROGRAM_TO_DATA "/") + kDataSubdir)};
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << Below(data, kDataSubdir);
    // A folder's English page before another folder's page in the language: the pages
    // of one folder are of one build.
    QStringList names;
    if (!language.isEmpty()) names << kLocalPageName.arg(language);
    names << kPageName;
    for (const QString& folder : folders) {
        for (const QString& name : names)
            if (QString page = PageIn(folder, name); !page.isEmpty()) return page;
    }
    return {};
}

QString HelpPagePath() { return FindHelpPage(QCoreApplication::applicationDirPath(), UiLanguage()); }

}  // namespace veltrin
