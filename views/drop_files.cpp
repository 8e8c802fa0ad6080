/*
 * Turns photo paths into the data of a drag and the data of a drop back into paths. The URI list
 * carries file names byte by byte, so names in any encoding survive; the plain text beside it is
 * decoded for display.
 */
#include "views/drop_files.h"

#include <QString>

#include <string_view>

#include "photos/path_intake.h"

namespace veltrin {

namespace {

// The slash stays unescaped so that it still separates the parts of the path.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string FileUriList(const std::vector<std::filesystem::path>& paths) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string list;
    for (const auto& path : paths) {
        list += "file://";
        for (const unsigned char c : path.native()) {
            if (IsUnreserved(c)) {
                list += static_cast<char>(c);
            } else {
                list += '%';
                list += kHex[c >> 4];
                list += kHex[c & 0x0f];
            }
        }
        list += "\r\n";
    }
    return list;
}

std::unique_ptr<QMimeData> BuildDropFiles(const std::vector<std::filesystem::path>& paths) {
    auto data = std::make_unique<QMimeData>();
    const std::string list = FileUriList(paths);
    data->setData(kUriListMime, QByteArray(list.data(), static_cast<qsizetype>(list.size())));
    QString text;
    for (const auto& path : paths) {
        if (!text.isEmpty()) text += u'\n';
        text += QString::fromLocal8Bit(path.native());
    }
    data->setText(text);
    return data;
}

std::vector<std::filesystem::path> DroppedJpegPaths(const QMimeData& data) {
    std::vector<std::filesystem::path> paths;
    // The raw bytes: QMimeData::urls() would lose names that are not valid UTF-8.
    if (!data.hasFormat(kUriListMime)) return paths;
    const QByteArray bytes = data.data(kUriListMime);
    CollectDroppedFiles(PathsFromUriList(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
                        paths);
    return paths;
}

Qt::DropAction SafeDropAction(Qt::DropActions possible) {
    // A move is never answered, even when nothing else is offered, since the source of a move may
    // delete its files.
    return possible.testFlag(Qt::CopyAction) ? Qt::CopyAction : Qt::LinkAction;
}

}  // namespace veltrin
