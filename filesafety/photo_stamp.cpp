#include "filesafety/photo_stamp.h"

#include "filesafety/stamp_pipeline.h"

namespace veltrin {

StampResult StampExifDate(const std::filesystem::path& path, const StampDate& date, const StampOptions& options,
                          const SaveContext& context) {
    // A pipeline of one: the same reading, dating and saving as a batch's.
    StampResult result;
    StampPipeline pipeline(context, PipelineWindow{0, 0});
    pipeline.Stamp(path, date, options, [&](const StampResult& told) { result = told; });
    pipeline.Finish();
    return result;
}

}  // namespace veltrin
