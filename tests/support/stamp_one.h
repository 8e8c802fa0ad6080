// One photo stamped as the window's batch and the command line stamp it: a pipeline
// of one, so that every test reads, dates and saves through the real one.
#pragma once

#include <filesystem>

#include "core/stamp_options.h"
#include "exif/stamp_date.h"
#include "filesafety/photo_save.h"
#include "filesafety/stamp_pipeline.h"

namespace veltrin::testing {

inline StampResult StampOne(const std::filesystem::path& path, const StampDate& date, const StampOptions& options,
                            const SaveContext& context = {}) {
    StampResult result;
    StampPipeline pipeline(context, PipelineWindow{0, 0});
    pipeline.Stamp(path, date, options, [&](const StampResult& told) { result = told; });
    pipeline.Finish();
    return result;
}

}  // namespace veltrin::testing
