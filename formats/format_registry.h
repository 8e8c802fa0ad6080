// The image formats Veltrin dates, chosen by a file's content: its first bytes
// decide, never its name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "core/stamp_options.h"
#include "formats/photo_format.h"

namespace veltrin {

// Every format, in the order they are asked.
const std::vector<const PhotoFormat*>& PhotoFormats();

// Adds a format behind the built-in ones, before any file is read: a format that
// lives outside the program (a test's) goes through everything the built-in ones do.
void AddPhotoFormat(const PhotoFormat& format);

// The format whose files start with these bytes; nothing for none.
const PhotoFormat* FormatOf(std::span<const std::uint8_t> first);
// The same for the file open on `fd`, read from its start without moving its offset.
const PhotoFormat* FormatOfFile(int fd);

// The dates of the file whose head these are, read by the format that recognises it.
// Throws FormatFailure: NotAPhoto when no format does.
std::unique_ptr<DatedFile> OpenDatedFile(std::vector<std::uint8_t> head, const StampOptions& options);
// The same, the format reading the rest of the file through `file` where it needs.
std::unique_ptr<DatedFile> OpenDatedFile(std::vector<std::uint8_t> head, const FileWindow& file,
                                         const StampOptions& options);

// Whether the name ends as one of a format's files usually does, in any ASCII letter
// case: a cheap first look for listing a folder; the file is not opened.
bool NamedLikeAPhoto(const std::filesystem::path& path);

// Whether the file's first bytes are those of a format's file: a regular file only,
// opened without waiting (a pipe named like a photo) and never written.
bool HoldsAPhoto(const std::filesystem::path& path);

}  // namespace veltrin
