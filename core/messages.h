// The string table, loaded by number.
#pragma once

#include <string>

namespace veltrin {

// Message numbers used by more than one part of the program.
enum MessageId : int {
    kMsgTitle = 128,
    kMsgErrorSummary = 129,        // "Error: %s."
    kMsgFilesUpdated = 131,        // "%d file(s) updated."
    kMsgProcessingFile = 132,      // "Processing file %d of %d."
    kMsgBadJpeg = 133,             // "Bad jpg format %s."
    kMsgNotJpeg = 134,
    kMsgInvalidExif = 135,
    kMsgUnableToWrite = 136,
    kMsgNothingToDo = 144,
    kMsgErrorAccessingFile = 145,
    kMsgUnableToRead = 146,
    kMsgPhotosShown = 147,         // "%d photo(s) shown, %d unreadable."
    kMsgFilesRestored = 148,       // "%d file(s) restored."
    kMsgNothingToUndo = 149,
    kMsgChangedSinceDrop = 150,    // "Changed since the drop, left alone: %s."
    kMsgNotRestored = 151,         // "Could not be restored: %s."
    kMsgBusy = 152,                // why a drop, a drag or a command waits
    // Notes on a photo that was dated all the same.
    kMsgXmpUnreadable = 153,
    kMsgIptcUnreadable = 154,
    kMsgXmpNoRoom = 155,
    kMsgIptcNoRoom = 156,
    kMsgInUse = 157,               // another program held the photo's lock all the while
    kMsgCancelled = 158,           // the batch was stopped while this file waited
    // The end of a batch that did not go as asked, and its report.
    kMsgUpdatedFailed = 170,       // "%d file(s) updated, %d failed - click for details"
    kMsgUpdatedFileTimeOnly = 171, // "%d file(s) updated, %d file time only."
    kMsgUpdatedFileTimeOnlyFailed = 172,  // the two above in one line: three numbers
    kMsgRestoredNotRestored = 173, // "%d file(s) restored, %d not restored - click for details"
    kMsgOutcomeUpdated = 174,
    kMsgOutcomeFileTimeOnly = 175,
    kMsgOutcomeFailed = 176,
    kMsgOutcomeRestored = 177,
    kMsgOutcomeNotRestored = 178,
    kMsgChangedSinceBatch = 179,
    // What an undo cannot give back, and a drop that was cut short.
    kMsgNotFullyUndoable = 180,    // told once with the end of such a drop
    kMsgDropInterrupted = 181,     // "The last drop was interrupted: %d photo(s) kept their old date."
    kMsgNotKept = 182,             // the undo report's reason
    kMsgDropInterruptedDone = 183, // "%d photo(s) got the new date before it stopped. ..."
    kMsgUndoInterrupted = 184,     // the buttons that offer to undo an interrupted drop
    kMsgKeepInterrupted = 185,
    // Finding a day, the help page and the settings file.
    kMsgGoToDate = 160,            // menu text; its prompt follows
    kMsgGoToDatePrompt = 161,
    kMsgShowToday = 162,           // menu text; its prompt follows
    kMsgShowTodayPrompt = 163,
    kMsgGoToDateTitle = 164,
    kMsgNoBrowser = 165,           // "... The help page is:\n%s"
    kMsgNoHelpPage = 166,
    kMsgSettingsNotSaved = 167,    // "The settings could not be saved to %s: %s."
    kMsgGoToDateForms = 168,       // how to type a day: an ISO date and the locale's
    kMsgGoToDateForm = 196,        // the same where the locale's form is ISO
    kMsgNotADate = 169,            // a text typed for a day that names none
    kMsgDateOffTheCalendar = 197,  // a day before 1970 or after 3000
    // Why a photo is refused before it is changed.
    kMsgReadOnly = 186,            // its permissions do not let the user change it
    kMsgNotRegularFile = 187,      // a pipe, a socket or a device under a photo's name
    kMsgLinkedNoCopy = 188,        // hard links: no copy of it could be kept before writing into it
    // A save cut short by a kill, put right: for one photo, and the count at the start.
    kMsgPutBack = 189,
    kMsgCutShortPutBack = 190,     // "%d photo(s) left part-written ... got their previous content back."
    // A photo named twice in a batch, and a batch stopped before its end.
    kMsgOutcomeSamePhoto = 191,    // "same photo as %s"
    kMsgStopped = 192,             // "Stopped: %d updated, %d left as they were."
    kMsgStoppedFailed = 193,       // the same with the failed in between: three numbers
    kMsgOutcomeNotStarted = 194,
    kMsgCloseWhileDropping = 195,  // asked when the window is closed during a drop
};

// The hints (message numbers), with what retires each.
enum HintId : int {
    kHintDrop = 137,          // the end of a batch that ran
    kHintScroll = 138,        // any scroll step of either view
    kHintExactTime = 139,     // the exact-time dialog was used
    kHintCycle = 140,         // a day's photos were cycled
    kHintDragPhoto = 141,     // a thumbnail was dropped on another day
    kHintSettings = 142,      // the options menu closed
    kHintResize = 143,        // the view switched
};

// The text of a message; empty for a number without one.
std::string MessageText(int id);

// The first line of a message (menu prompts carry a second line that is not shown).
std::string MessagePrompt(int id);

// printf-style formatting of a message with one argument, or with two integers.
std::string FormatMessage(int id, int value);
std::string FormatMessage(int id, int first, int second);
std::string FormatMessage(int id, const std::string& value);

}  // namespace veltrin
