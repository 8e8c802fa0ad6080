// The hints the window teaches with, by what retires each; their texts are the hint
// bar's (app/hint_bar.h).
#pragma once

namespace veltrin {

enum HintId : int {
    kHintDrop = 137,       // the end of a batch that ran
    kHintScroll = 138,     // any scroll step of either view
    kHintExactTime = 139,  // the exact-time dialog was used
    kHintCycle = 140,      // a day's photos were cycled
    kHintDragPhoto = 141,  // a thumbnail was dropped on another day
    kHintSettings = 142,   // the options menu closed
    kHintResize = 143,     // the view switched
};

}  // namespace veltrin
