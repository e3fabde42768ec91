// Numbers of the controls and texts of rename by pattern, its preview and
// the undo of the last batch (the range 760 to 789). A button's help text
// has its control's number.
#pragma once

constexpr int kPatternRenameButton = 760;  // Name page
constexpr int kPatternField = 761;
constexpr int kUndoNameButton = 762;  // Name page
constexpr int kUndoTimeButton = 763;  // Time page
constexpr int kPreviewList = 770;     // the preview dialog's list
constexpr int kPreviewSummary = 786;  // the preview dialog's line above the list

constexpr int kTextPatternRename = 764;  // button labels
constexpr int kTextUndoLastBatch = 765;
constexpr int kTextPreviewCaption = 766;
constexpr int kTextOldName = 767;  // preview columns
constexpr int kTextNewName = 768;
constexpr int kTextNote = 769;
constexpr int kTextSameAsOtherPhoto = 771;  // preview notes
constexpr int kTextHeldByOtherFile = 772;
constexpr int kTextNoDateTaken = 773;
constexpr int kTextRenameButton = 774;
constexpr int kTextPhotosToRename = 775;
constexpr int kTextClashesResolved = 776;
constexpr int kTextBadPatternName = 777;
constexpr int kTextNothingRenamed = 778;
constexpr int kTextStrandedNow = 779;
constexpr int kTextStrandedOld = 780;
constexpr int kTextNothingToUndo = 781;
constexpr int kTextUndone = 782;
constexpr int kTextLeftAlone = 783;
constexpr int kTextNotRestored = 784;
constexpr int kTextJournalNotWritten = 785;

// The pattern field's text at start.
constexpr const char kDefaultPattern[] = "%Y%m%d_%H%M%S";
