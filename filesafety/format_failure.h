// The format layer's refusals and notes in the file-safety layer's terms: the one place
// where a format's error becomes a Failure and its note a StampNote.
#pragma once

#include <vector>

#include "filesafety/failure.h"
#include "formats/format_error.h"
#include "formats/photo_format.h"

namespace veltrin {

Failure FailureOf(const FormatFailure& failure);
// The file's notes, in their order.
std::vector<StampNote> NotesOf(const std::vector<FormatNote>& notes);

}  // namespace veltrin
