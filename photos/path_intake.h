// Turning dropped or named items into the paths of photo files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace veltrin {

// True for an item taken as it is: named as a photo format's files are (".jpg" in any
// ASCII letter case), or, a shortcut aside, a regular file whose first bytes a format
// recognises, whatever its name.
bool IsPhotoItem(const std::filesystem::path& item);

// Follows a shortcut to a photo file: a symbolic link (to its final target) or a
// freedesktop link file (.desktop, Type=Link, file:// URL). False when the item is
// no shortcut, the chain loops, or the target is a folder, a link file or neither
// named as a photo nor holding one.
bool ResolveShortcut(const std::filesystem::path& item, std::filesystem::path& target);

// The local paths of a dropped text/uri-list (RFC 2483: CRLF or LF line ends, '#'
// comment lines), in list order with duplicates kept. Only file: URLs of this machine
// count (no host, "localhost" or its own host name); their escapes are decoded to the
// bytes they name, UTF-8 or not. Other schemes and hosts, bad escapes, a query or
// fragment, relative paths and paths holding a NUL are skipped.
std::vector<std::filesystem::path> PathsFromUriList(std::string_view uriList);

// Appends the usable paths of a dropped list in order: photo items as they are,
// shortcuts by their targets; other items are skipped.
void CollectDroppedFiles(const std::vector<std::filesystem::path>& items,
                         std::vector<std::filesystem::path>& droppedPaths);

}  // namespace veltrin
