// Dragged file lists as the file managers exchange them: text/uri-list.
#pragma once

#include <QMimeData>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace veltrin {

inline constexpr char kUriListMime[] = "text/uri-list";

// "file://" and each path's bytes percent-encoded, one line each ending in CRLF, so
// that names which are not valid UTF-8 come back byte for byte.
std::string FileUriList(const std::vector<std::filesystem::path>& paths);

// The offer of a thumbnail drag: the paths as a uri-list, and as plain text.
std::unique_ptr<QMimeData> BuildDropFiles(const std::vector<std::filesystem::path>& paths);

// The JPEG paths of a drag, shortcuts by their targets, in the order of its list;
// empty for a drag without local files.
std::vector<std::filesystem::path> DroppedJpegPaths(const QMimeData& data);

// How a drop on the calendar is reported to the source: a copy when it allows one,
// else a link. Never a move, which would invite a file manager to delete the photo.
Qt::DropAction SafeDropAction(Qt::DropActions possible);

}  // namespace veltrin
