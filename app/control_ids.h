// The ids of the main window's controls and panes. The resource script
// reads this file too, so it holds nothing but #define lines. A control's
// help text has the number of its id.
#pragma once

// The panes' controls.
#define IDC_FOLDER_TREE 200
#define IDC_FILE_LIST 201
#define IDC_INFO_PANE 202
#define IDC_PAGE_TABS 203

// Name page.
#define IDC_LOWER_CASE_EXTENSION 204
#define IDC_UPPER_CASE_EXTENSION 205
#define IDC_RENUMBER 206
#define IDC_OFFSET_LABEL 207
#define IDC_OFFSET_FIELD 208
#define IDC_PREFIX 209
#define IDC_PREFIX_FIELD 210
#define IDC_SUFFIX 211
#define IDC_SUFFIX_FIELD 212
#define IDC_STRIP_FIRST 213
#define IDC_STRIP_FIRST_FIELD 214
#define IDC_STRIP_FIRST_LABEL 215
#define IDC_STRIP_FIRST_UNIT 216
#define IDC_STRIP_LAST 217
#define IDC_STRIP_LAST_FIELD 218
#define IDC_STRIP_LAST_LABEL 219
#define IDC_STRIP_LAST_UNIT 220

// Time page: set.
#define IDC_REPAIR_TIME 221
#define IDC_SET_CURRENT_TIME 222
#define IDC_DATE_PICKER 223
#define IDC_TIME_PICKER 224
#define IDC_SET_TIME 225

// Settings page: language.
#define IDC_LANGUAGE_LABEL 226
#define IDC_LANGUAGE_BOX 227

// Metadata page.
#define IDC_EXIF_FRAME 228
#define IDC_SAVE_EXIF 229
#define IDC_COPY_EXIF 230
#define IDC_REPLACE_EXIF_FROM_FILE 231
#define IDC_REPLACE_EXIF_FROM_CLIPBOARD 232

// The image viewer.
#define IDC_VIEWER 233

// Settings page: panes.
#define IDC_PREVIEW_BOX 234
#define IDC_IMAGE_DATA_BOX 235
#define IDC_METADATA_BOX 236
#define IDC_HISTOGRAM_BOX 237

// The accelerator F5: tree and list read again.
#define IDC_REFRESH 238

// The splitters and their panes.
#define IDC_ROOT_SPLITTER 239
#define IDC_LEFT_SPLITTER 240
#define IDC_RIGHT_SPLITTER 241
#define IDC_LEFT_COLUMN_PANE 242
#define IDC_FOLDER_TREE_PANE 243
#define IDC_VIEWER_PANE 244
#define IDC_INFO_CONTAINER_PANE 245
#define IDC_FILE_LIST_PANE 246
#define IDC_RIGHT_COLUMN_PANE 247

// Image page, the histogram window and the export.
#define IDC_MIRROR_X 248
#define IDC_MIRROR_Y 249
#define IDC_ROTATE_RIGHT 250
#define IDC_ROTATE_HALF 251
#define IDC_ROTATE_LEFT 252
#define IDC_QUANT_TABLE_BOX 253
#define IDC_SHOW_QUANT_TABLE 254
#define IDC_HISTOGRAM_WINDOW 255
#define IDC_EXPORT_LIST 256

// Settings page: auto download.
#define IDC_AUTO_DOWNLOAD_BOX 257
#define IDC_DOWNLOAD_FOLDER_FIELD 258
#define IDC_BROWSE_DOWNLOAD_FOLDER 259
#define IDC_DATE_FORMAT_FIELD 260
#define IDC_DATE_FORMAT_LABEL 261

// Time page: repair offsets.
#define IDC_YEAR_LABEL 270
#define IDC_YEAR_FIELD 271
#define IDC_MONTH_LABEL 272
#define IDC_MONTH_FIELD 273
#define IDC_DAY_LABEL 274
#define IDC_DAY_FIELD 275
#define IDC_HOUR_LABEL 276
#define IDC_HOUR_FIELD 277
#define IDC_MINUTE_LABEL 278
#define IDC_MINUTE_FIELD 279
#define IDC_SECOND_LABEL 280
#define IDC_SECOND_FIELD 281

// Settings page: the download subfolder named from the date taken.
#define IDC_FOLDER_FROM_DATE_TAKEN_BOX 720

// Time page: file times from the date taken.
#define IDC_SET_TIME_FROM_DATE_TAKEN 740

// Name page: rename by pattern; Name and Time pages: undo of the last batch.
#define IDC_PATTERN_RENAME 760
#define IDC_PATTERN_FIELD 761
#define IDC_UNDO_NAME_PAGE 762
#define IDC_UNDO_TIME_PAGE 763
// Image page: "Rotate upright" (bitmap "RotateUpright"), and the rotations'
// settings: photos shown upright and the edge blocks.
#define IDC_UPRIGHT_BOX 800
#define IDC_EDGE_BLOCKS_LABEL 801
#define IDC_EDGE_BLOCKS_LIST 802
#define IDC_ROTATE_UPRIGHT 803

// Settings page: ask before a batch without a selection works on every file.
#define IDC_CONFIRM_ALL_FILES_BOX 822

// Keys of the file list (ListAccelerators): ratings 0 to 5 and the reject mark.
#define IDC_RATE_0 1710
#define IDC_RATE_1 1711
#define IDC_RATE_2 1712
#define IDC_RATE_3 1713
#define IDC_RATE_4 1714
#define IDC_RATE_5 1715
#define IDC_REJECT 1716

// Image page: delete to the Recycle Bin, copy and move to a folder.
#define IDC_DELETE 1720
#define IDC_DELETE_REJECTED 1721
#define IDC_COPY_TO 1722
#define IDC_MOVE_TO 1723
// Keys of the file list: Ctrl+1 to Ctrl+9 copy the selected photos to the
// folders Target1 to Target9, Ctrl+Shift+1 to Ctrl+Shift+9 move them there.
#define IDC_COPY_TARGET_1 1750
#define IDC_COPY_TARGET_2 1751
#define IDC_COPY_TARGET_3 1752
#define IDC_COPY_TARGET_4 1753
#define IDC_COPY_TARGET_5 1754
#define IDC_COPY_TARGET_6 1755
#define IDC_COPY_TARGET_7 1756
#define IDC_COPY_TARGET_8 1757
#define IDC_COPY_TARGET_9 1758
#define IDC_MOVE_TARGET_1 1760
#define IDC_MOVE_TARGET_2 1761
#define IDC_MOVE_TARGET_3 1762
#define IDC_MOVE_TARGET_4 1763
#define IDC_MOVE_TARGET_5 1764
#define IDC_MOVE_TARGET_6 1765
#define IDC_MOVE_TARGET_7 1766
#define IDC_MOVE_TARGET_8 1767
#define IDC_MOVE_TARGET_9 1768
// Image page: the file list's filter by rating.
#define IDC_FILTER_LIST 1724
#define IDC_FILTER_LABEL 1725
// Settings page: the readable value texts; the information pane's "Show on map".
#define IDC_READABLE_VALUES_BOX 1840
#define IDC_SHOW_ON_MAP 1842

// Time page: the date-taken shift; Metadata page: the copies for sharing.
#define IDC_SHIFT_DATE_TAKEN 1870
#define IDC_COPY_FOR_SHARING 1871
#define IDC_SHARE_PERSONAL_BOX 1872
#define IDC_FROM_REFERENCE_PHOTO 1873

// The strip over the file list: thumbnails or details (Ctrl+T), and the
// thumbnails' size.
#define IDC_LIST_VIEW_BUTTON 1650
#define IDC_THUMBNAIL_SIZE_LIST 1651

// Separator lines.
#define IDC_NAME_PAGE_LINE_1 290
#define IDC_TIME_PAGE_LINE 291
#define IDC_NAME_PAGE_LINE_2 292

// About page.
#define IDC_ABOUT_LINE_1 321
#define IDC_ABOUT_LINE_2 322
#define IDC_ABOUT_LINE_3 323
#define IDC_ABOUT_LINE_4 324
#define IDC_ABOUT_LINE_5 325
#define IDC_ABOUT_LINE_6 326
#define IDC_ABOUT_LINE_7 327
#define IDC_ABOUT_LINE_8 328
#define IDC_EMAIL_LINK 330
#define IDC_WEB_LINK 331
#define IDC_PRODUCT_FRAME 332
#define IDC_AUTHOR_FRAME 333
