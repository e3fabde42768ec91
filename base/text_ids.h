// The numbers of vistarium's texts that its code asks for by name (English
// under the number, Slovenian 4096 above it). Help texts share the numbers of
// their controls (app/control_ids.h). Every number the code passes to
// LoadText is a name of this file (tools/check-texts.py checks it); the JPEG
// error codes find theirs through the table of codec/jpeg_file.h.
#pragma once

// The buttons of the message boxes.
constexpr int kTextCancel = 2;

constexpr int kTextProductTitle = 413;  // the window title's product and version
constexpr int kTextMainClass = 414;
constexpr int kTextEmailLink = 425;
constexpr int kTextWebLink = 426;
constexpr int kTextSettingsFile = 428;

// The column titles of the file list and of the information pane.
constexpr int kTextNameColumn = 450;
constexpr int kTextTimeColumn = 451;
constexpr int kTextSizeColumn = 452;
constexpr int kTextParameterColumn = 454;
constexpr int kTextValueColumn = 455;
constexpr int kTextDateTakenColumn = 742;

// File choosers and windows of their own.
constexpr int kTextSaveExifTitle = 476;
constexpr int kTextLoadExifTitle = 479;
constexpr int kTextExifFilter = 480;
constexpr int kTextQuantTableTitle = 495;
constexpr int kTextHistogramTitle = 496;
constexpr int kTextExportTitle = 498;
constexpr int kTextExportFilter = 499;
constexpr int kTextExportFileTypes = 850;  // every form of the export, the UTF-8 ones too

// The information pane's rows of the image data, and the EXIF tag names:
// kTextExifNames + the tag's index in the catalogue (0 to 75).
constexpr int kTextWidth = 530;
constexpr int kTextHeight = 531;
constexpr int kTextJfifVersion = 532;
constexpr int kTextComponents = 533;
constexpr int kTextPlanes = 534;
constexpr int kTextPrecision = 535;
constexpr int kTextDensityUnits = 536;
constexpr int kTextXDensity = 537;
constexpr int kTextYDensity = 538;
constexpr int kTextComment = 539;
constexpr int kTextExifNames = 1000;
// The GPS rows' names: kTextGpsNames + the row (metadata/gps_rows.h).
constexpr int kTextGpsNames = 1800;

// The entries of the language box.
constexpr int kTextEnglish = 525;
constexpr int kTextSlovenian = 526;

// Questions and their captions.
constexpr int kTextWarning = 600;
constexpr int kTextConfirmExtensionChange = 601;
constexpr int kTextPrompt = 620;
constexpr int kTextConfirmExifReplace = 621;

// Errors and their caption.
constexpr int kTextError = 650;
constexpr int kTextCannotRenameFile = 651;
constexpr int kTextCannotSetFileTime = 652;
constexpr int kTextCannotWriteFile = 653;
constexpr int kTextCannotCreateDirectory = 668;

// The messages of the JPEG error codes (the table of codec/jpeg_file.h).
constexpr int kTextNotEnoughMemory = 654;
constexpr int kTextBadFileHeader = 655;
constexpr int kTextBadMarkerStart = 656;
constexpr int kTextNoJfifIdentifier = 657;
constexpr int kTextBadJpegVersion = 658;
constexpr int kTextNotEightBit = 659;
constexpr int kTextBadExifMarker = 660;
constexpr int kTextBadExifHeader = 661;
constexpr int kTextBadExifVersion = 662;
constexpr int kTextNoExifBlock = 663;
constexpr int kTextFileReadError = 664;
constexpr int kTextCannotOpenImage = 665;
constexpr int kTextCannotOpenExifFile = 666;
constexpr int kTextInvalidValue = 667;
constexpr int kTextEdgeBlocksRefused = 790;
constexpr int kTextEmbeddedImageRefused = 791;
constexpr int kTextExifBlockTooLarge = 792;
constexpr int kTextProgressiveRefused = 1200;
constexpr int kTextArithmeticRefused = 1201;
constexpr int kTextTwelveBitRefused = 1202;
constexpr int kTextCmykRefused = 1203;

// The later steps of a rewrite in place that failed, and the offer to put a
// left-over new file back.
constexpr int kTextNewFileDoesNotReadBack = 700;
constexpr int kTextCannotKeepFileState = 701;
constexpr int kTextCannotPutNewFileInPlace = 702;
constexpr int kTextPutBackNewFile = 703;

// The auto download's progress: "%1 new photos, %2 already imported".
constexpr int kTextImportCounts = 722;

// Rename by pattern, its preview and the undo of the last batch.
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

// An interrupted batch found by the next start, and the journal written before a batch.
constexpr int kTextInterruptedRenames = 1300;  // "%1 of its %2 files have their new names"
constexpr int kTextInterruptedTimes = 1301;
constexpr int kTextInterruptedUndo = 1302;
// "%1 of its %2 photos have their new dates taken"
constexpr int kTextInterruptedDateShifts = 2100;
constexpr int kTextInterruptedRatings = 2101;
constexpr int kTextFinishOrPutBack = 1303;
constexpr int kTextBatchJournalNotWritten = 1304;
constexpr int kTextStillUnderTemporaryNames = 1305;
constexpr int kTextLostSinceTheBatch = 1306;
constexpr int kTextInterruptedBatch = 1307;
constexpr int kTextImportRecordNotWritten = 1308;
constexpr int kTextCannotReadCardPhoto = 1309;  // the download's failed steps
constexpr int kTextCannotWriteCopy = 1310;
constexpr int kTextCannotOpenForWriting = 1311;  // a rewrite in place: the photo, then why
constexpr int kTextPhotoReadOnly = 1312;

// The photo transform's messages and the edge block list.
constexpr int kTextAlreadyUpright = 793;  // "already upright, skipped"
constexpr int kTextEdgeBlocksKeep = 794;  // then trim (795) and refuse (796), in list order
constexpr int kTextThumbnailTrimmed =
    1204;  // "thumbnail trimmed to whole blocks", after a file's name

// Batches over many files and the open-with fallback.
constexpr int kTextIgnoreAll = 820;           // the message box's "Ignore all" button
constexpr int kTextApplyToAllFiles = 821;     // "Apply to all %d files of this folder?"
constexpr int kTextConfirmAllFilesBox = 823;  // the Settings page's box (its help is 822)
constexpr int kTextNoProgramForFile = 824;

// Safety copies that earlier versions left in the temporary folder: what the
// start-up message says of them, and "Files: %1".
constexpr int kTextEarlierSafetyCopies = 1100;
constexpr int kTextEarlierSafetyCopyCount = 1101;

// The summary after a batch that left files as they were: its count line,
// its button (also the button's id), the reason of a photo without a date,
// its caption.
constexpr int kTextLeftUndone = 1400;
constexpr int kTextCopyList = 1401;
constexpr int kTextNoDateToUse = 1402;
constexpr int kTextNotDone = 1403;

// The context menus of the file list and the information pane (the turns'
// texts also name the icon buttons in their tooltips), and the status bar.
constexpr int kTextMenuOpen = 1410;
constexpr int kTextMenuOpenWith = 1411;
constexpr int kTextMenuRotateLeft = 1412;
constexpr int kTextMenuRotateRight = 1413;
constexpr int kTextMenuRotateHalf = 1414;
constexpr int kTextMenuMirrorX = 1415;
constexpr int kTextMenuMirrorY = 1416;
constexpr int kTextMenuRotateUpright = 1417;
constexpr int kTextMenuRename = 1418;
constexpr int kTextMenuCopyPath = 1419;
constexpr int kTextMenuShowInExplorer = 1420;
constexpr int kTextMenuCopyRow = 1421;
constexpr int kTextMenuCopyAllRows = 1422;
constexpr int kTextStatusPhotos = 1423;
constexpr int kTextStatusSelected = 1424;
// The file list's thumbnail view: the button over the list, the entries of
// the size box (small, medium, large in order) and the damaged placeholder's
// tooltips in the order of ThumbnailStatus from "cannot open" on.
constexpr int kTextThumbnailsButton = 1600;
constexpr int kTextThumbnailSmall = 1601;
constexpr int kTextThumbnailCannotOpen = 1604;

// Ratings and rejects: the list column and info row, the reject mark, and
// why a rating was not written (RatingRefusalTextNumber).
constexpr int kTextRating = 1700;
constexpr int kTextRejected = 1701;
constexpr int kTextRatingNotJpeg = 1702;
constexpr int kTextRatingDamagedXmp = 1703;
constexpr int kTextRatingTooLarge = 1704;
constexpr int kTextRatingMovesImages = 1705;

// Delete to the Recycle Bin, Copy to and Move to: button captions (their
// help texts have the buttons' control numbers), confirmations and reports.
constexpr int kTextDeleteButton = 1706;
constexpr int kTextDeleteRejectedButton = 1707;
constexpr int kTextCopyToButton = 1708;
constexpr int kTextMoveToButton = 1709;
constexpr int kTextConfirmDelete = 1730;       // "Move %d photos to the Recycle Bin?"
constexpr int kTextConfirmDeletePairs = 1731;  // "... and their %d pair files ..."
constexpr int kTextConfirmDeleteRejected =
    1732;  // "... these %d rejected photos ...", then the names
constexpr int kTextNoRejected = 1733;
constexpr int kTextNotRecycled = 1734;  // then the names
constexpr int kTextMoreNames = 1735;    // "... and %d more"
constexpr int kTextDeleteCaption = 1736;
constexpr int kTextCopyFailed = 1737;
constexpr int kTextSourceNotRemoved = 1738;
constexpr int kTextCopySameSkipped = 1739;  // then the names
constexpr int kTextCopyCaption = 1748;
constexpr int kTextPairNameHeld = 1749;
constexpr int kTextPairColumn = 1770;  // the file list's "Pair" column
// The filter list's entries, in ListFilter order (rules/file_list_text.h).
constexpr int kTextFilterAll = 1740;
// The GPS rows' names are 1800 and on (metadata/gps_rows.h); the words of
// their values and of the readable value texts.
constexpr int kTextNorth = 1820;  // then south (1821), east (1822), west (1823): one letter
constexpr int kTextAboveSeaLevel = 1824;
constexpr int kTextBelowSeaLevel = 1825;
constexpr int kTextTrueNorth = 1826;
constexpr int kTextMagneticNorth = 1827;
constexpr int kTextKilometresPerHour = 1828;  // then miles per hour (1829) and knots (1830)
constexpr int kTextValueBytes = 1831;         // "(%1 bytes)"
constexpr int kTextFocalLength35 = 1832;      // "35 mm equivalent: %1"
// The data display of a value's bytes: "%1: bytes 1 to %2 of %3".
constexpr int kTextValueBytesTitle = 1833;
constexpr int kTextReadableValuesBox = 1841;  // the Settings page's box (its help is 1840)
constexpr int kTextShowOnMap = 1842;          // the information pane's menu entry

// The date-taken shift: why a photo was not shifted.
constexpr int kTextDateShiftNotJpeg = 1850;
constexpr int kTextDateShiftNoDate = 1851;
constexpr int kTextDateShiftDamaged = 1852;
constexpr int kTextDateShiftOutOfRange = 1853;
// The Time page's shift of the date taken and the Metadata page's copies for sharing.
constexpr int kTextShiftDateTaken = 1854;   // the button and its boxes' caption
constexpr int kTextShiftPreview = 1855;     // "... moves by %1 ..."
constexpr int kTextShiftMorePhotos = 1856;  // "... and %1 more photos"
constexpr int kTextShareNameTaken = 1857;
constexpr int kTextShareNotJpeg = 1858;
constexpr int kTextCopyForSharing = 1859;  // the button and the folder chooser's title
constexpr int kTextSharePersonalBox = 1860;
constexpr int kTextFromReferencePhoto = 1861;
constexpr int kTextSharedCount = 1862;  // "%1 copies for sharing written"
constexpr int kTextReferenceNoDate = 1863;
constexpr int kTextCannotOpenImageFile = 665;
