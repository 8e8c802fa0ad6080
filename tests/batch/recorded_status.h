// The hint bar as the batch and the photo opening see it, without a window.
#pragma once

#include <string>
#include <vector>

#include "photos/date_stamp_batch.h"

namespace veltrin::testing {

// Every line shown and every hint retired, in order.
class RecordedStatus : public BatchStatus {
public:
    void ShowMessage(const std::string& text) override { lines.push_back(text); }
    void RetireHint(int hint) override { retired.push_back(hint); }

    std::vector<std::string> lines;
    std::vector<int> retired;
};

}  // namespace veltrin::testing
