// The numbers by which the engine (exif/) still tells why it refused a photo's bytes
// and what it noted about one it dated. No text belongs to them: the file-safety layer
// turns them into its codes (filesafety/stamp_pipeline.h), whose texts are chosen where
// they are shown.
#pragma once

namespace veltrin {

enum MessageId : int {
    kMsgNotJpeg = 134,
    kMsgInvalidExif = 135,
    kMsgNothingToDo = 144,
    kMsgUnableToRead = 146,
    // Notes on a photo that was dated all the same.
    kMsgXmpUnreadable = 153,
    kMsgIptcUnreadable = 154,
    kMsgXmpNoRoom = 155,
    kMsgIptcNoRoom = 156,
};

}  // namespace veltrin
