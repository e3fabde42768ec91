// The keys of "vistarium.ini": their forms, defaults and write order (portable engine).
#include "app/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <string>

#include "base/profile_file.h"
#include "rules/file_list_text.h"
#include "base/texts.h"

namespace {

// Keeps bits 11 to 15, so a language value always becomes a multiple of 2048: 4096 stays 4096,
// 4100 becomes 4096 and 9 becomes 0.
constexpr int kLanguageMask = 0xF800;

// A null text gives an empty string and a long one is cut to size - 1 bytes. The callers pass
// kSettingsDirSize, 511, for a field of 512, so a folder keeps at most 510 bytes. The size must be
// at least 1, or size - 1 wraps around.
void CopyText(char* out, size_t size, const char* text) {
    size_t length = text ? std::strlen(text) : 0;
    if (length > size - 1) length = size - 1;
    if (length) std::memcpy(out, text, length);
    out[length] = '\0';
}

// Tells an absent key from a stored 0, which a plain read with a default cannot do: absent gives
// present false, "0" gives present true with value 0.
OptionalInt ReadOptional(const ProfileFile& profile, const char* section, const char* key) {
    OptionalInt result;
    std::string value;
    if (ProfileFind(profile, section, key, &value)) {
        result.present = true;
        result.value = ProfileParseInt(value.c_str());
    }
    return result;
}

bool ReadFlag(const ProfileFile& profile, const char* section, const char* key,
              bool fallback = false) {
    return ProfileReadInt(profile, section, key, fallback ? 1 : 0) != 0;
}

constexpr int kLeastDpi = 48;
constexpr int kMostDpi = 960;

void WriteFlag(ProfileFile* profile, const char* section, const char* key, bool on) {
    ProfileWriteString(profile, section, key, on ? "1" : "0");
}

// The languages the program has texts for; any other offset is English.
int KnownLanguage(int offset) {
    offset &= kLanguageMask;
    return offset == kSlovenian ? kSlovenian : 0;
}

// The show states the program writes: normal (1) and maximised (3). A hidden,
// minimised or unknown one would start the program out of sight: normal.
int UsableShowState(int show_cmd) {
    return show_cmd == 3 ? 3 : 1;
}

int Clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

}  // namespace

void SettingsSetDefaults(Settings* settings, int default_language, const char* current_dir) {
    *settings = Settings();
    settings->language = KnownLanguage(default_language);
    CopyText(settings->current_dir, kSettingsDirSize, current_dir);
    CopyText(settings->download_dir, kSettingsDirSize, current_dir);
    CopyText(settings->date_format, kSettingsDateFormatSize, "%4y-%2m-%2d");
}

void SettingsRead(Settings* settings, const char* path, int default_language,
                  const char* current_dir) {
    SettingsSetDefaults(settings, default_language, current_dir);
    ProfileFile profile;
    if (!ProfileLoad(&profile, path)) return;

    settings->x = ReadOptional(profile, "Window", "X");
    settings->y = ReadOptional(profile, "Window", "Y");
    settings->width = ReadOptional(profile, "Window", "W");
    settings->height = ReadOptional(profile, "Window", "H");
    settings->show_cmd = UsableShowState(ProfileReadInt(profile, "Window", "ShowCmd", 1));
    ProfileReadString(profile, "Dir", "CurrentDir", current_dir, settings->current_dir,
                      kSettingsDirSize);
    settings->language =
        KnownLanguage(ProfileReadInt(profile, "Window", "Language", default_language));
    settings->preview = ReadFlag(profile, "Window", "Preview", settings->preview);
    settings->image_data = ReadFlag(profile, "Window", "ImageData", settings->image_data);
    settings->metadata = ReadFlag(profile, "Window", "MetaData", settings->metadata);
    settings->histogram = ReadFlag(profile, "Window", "Histogram");
    settings->upright = ProfileReadInt(profile, "Window", "Upright", 1) != 0;
    int edges = ProfileReadInt(profile, "Window", "EdgeBlocks", 0);
    settings->edge_blocks = edges >= 0 && edges <= 2 ? edges : 0;
    settings->auto_download = ReadFlag(profile, "AutoDL", "IsAutoDownload");
    settings->download_name_from_date_taken = ReadFlag(profile, "AutoDL", "NameFromDateTaken");
    ProfileReadString(profile, "AutoDL", "Dir", current_dir, settings->download_dir,
                      kSettingsDirSize);
    ProfileReadString(profile, "AutoDL", "DateFormat", "%4y-%2m-%2d", settings->date_format,
                      kSettingsDateFormatSize);
    ProfileReadString(profile, "List", "Columns", "", settings->columns, kSettingsColumnsSize);
    settings->tree_page_width = ReadOptional(profile, "Window", "TreePageWidth");
    settings->tree_page_height = ReadOptional(profile, "Window", "TreePageHeight");
    settings->list_page_height = ReadOptional(profile, "Window", "ListPageHeight");
    settings->confirm_all_files = ProfileReadInt(profile, "Window", "ConfirmAllFiles", 1) != 0;
    settings->readable_values = ProfileReadInt(profile, "Window", "ReadableValues", 1) != 0;
    settings->histogram_x = ReadOptional(profile, "Window", "HistogramX");
    settings->histogram_y = ReadOptional(profile, "Window", "HistogramY");
    settings->confirm_delete = ProfileReadInt(profile, "Culling", "ConfirmDelete", 1) != 0;
    settings->pair_files = ProfileReadInt(profile, "Culling", "Pairs", 1) != 0;
    int filter = ProfileReadInt(profile, "Culling", "Filter", 0);
    settings->list_filter = filter >= 0 && filter < kListFilterCount ? filter : 0;
    for (int k = 0; k < kCopyTargets; ++k) {
        std::string key = "Target" + std::to_string(k + 1);
        ProfileReadString(profile, "Culling", key.c_str(), "", settings->targets[k],
                          kSettingsDirSize);
    }
    int dpi = ProfileReadInt(profile, "Window", "Dpi", 96);
    settings->dpi = dpi >= kLeastDpi && dpi <= kMostDpi ? dpi : 96;
    settings->list_view = ProfileReadInt(profile, "Window", "ListView", 0) == 1 ? 1 : 0;
    int size = ProfileReadInt(profile, "Window", "ThumbnailSize", 1);
    settings->thumbnail_size = size >= 0 && size <= 2 ? size : 1;
}

int ScaleStoredSize(int value, int settings_dpi, int dpi) {
    if (settings_dpi < kLeastDpi || settings_dpi > kMostDpi || dpi <= 0 || settings_dpi == dpi)
        return value;
    return static_cast<int>(static_cast<long long>(value) * dpi / settings_dpi);
}

void SettingsFitWindow(Settings* settings, const SettingsArea& work, int dpi) {
    int work_width = work.right - work.left;
    int work_height = work.bottom - work.top;
    if (work_width <= 0 || work_height <= 0) return;
    // The sizes are kept at the settings' DPI, the place and the area are pixels.
    int least_width = std::min(ScaleStoredSize(kSettingsMinWindowWidth, 96, dpi), work_width);
    int least_height = std::min(ScaleStoredSize(kSettingsMinWindowHeight, 96, dpi), work_height);
    int width = least_width, height = least_height;
    // Never smaller than usable, never larger than the work area.
    if (settings->width.present && settings->height.present) {
        width = Clamp(ScaleStoredSize(settings->width.value, settings->dpi, dpi), least_width,
                      work_width);
        height = Clamp(ScaleStoredSize(settings->height.value, settings->dpi, dpi), least_height,
                       work_height);
        settings->width.value = ScaleStoredSize(width, dpi, settings->dpi);
        settings->height.value = ScaleStoredSize(height, dpi, settings->dpi);
    } else {
        settings->width.present = settings->height.present = false;
    }
    if (!settings->x.present || !settings->y.present) {
        settings->x.present = settings->y.present = false;
        return;
    }
    // The whole window on the work area (one of the system's size is kept
    // on it at least at the usable size).
    settings->x.value =
        Clamp(settings->x.value, work.left, std::max(work.left, work.right - width));
    settings->y.value =
        Clamp(settings->y.value, work.top, std::max(work.top, work.bottom - height));
}

bool SettingsWrite(const Settings& settings, const char* path) {
    ProfileFile profile;
    ProfileLoad(&profile, path);  // a missing file is created

    if (settings.has_placement) {
        ProfileWriteInt(&profile, "Window", "X", settings.x.value < 0 ? 0 : settings.x.value);
        ProfileWriteInt(&profile, "Window", "Y", settings.y.value < 0 ? 0 : settings.y.value);
        ProfileWriteInt(&profile, "Window", "W", settings.width.value);
        ProfileWriteInt(&profile, "Window", "H", settings.height.value);
        ProfileWriteInt(&profile, "Window", "ShowCmd", settings.show_cmd);
    }
    ProfileWriteString(&profile, "Dir", "CurrentDir", settings.current_dir);
    ProfileWriteInt(&profile, "Window", "Language", settings.language);
    WriteFlag(&profile, "Window", "Preview", settings.preview);
    WriteFlag(&profile, "Window", "ImageData", settings.image_data);
    WriteFlag(&profile, "Window", "MetaData", settings.metadata);
    WriteFlag(&profile, "Window", "Histogram", settings.histogram);
    WriteFlag(&profile, "Window", "Upright", settings.upright);
    ProfileWriteInt(&profile, "Window", "EdgeBlocks", settings.edge_blocks);
    WriteFlag(&profile, "AutoDL", "IsAutoDownload", settings.auto_download);
    ProfileWriteString(&profile, "AutoDL", "Dir", settings.download_dir);
    ProfileWriteString(&profile, "AutoDL", "DateFormat", settings.date_format);
    WriteFlag(&profile, "AutoDL", "NameFromDateTaken", settings.download_name_from_date_taken);
    if (settings.has_columns) ProfileWriteString(&profile, "List", "Columns", settings.columns);
    if (settings.tree_page_width.present)
        ProfileWriteInt(&profile, "Window", "TreePageWidth", settings.tree_page_width.value);
    if (settings.tree_page_height.present)
        ProfileWriteInt(&profile, "Window", "TreePageHeight", settings.tree_page_height.value);
    if (settings.list_page_height.present)
        ProfileWriteInt(&profile, "Window", "ListPageHeight", settings.list_page_height.value);
    WriteFlag(&profile, "Window", "ConfirmAllFiles", settings.confirm_all_files);
    WriteFlag(&profile, "Window", "ReadableValues", settings.readable_values);
    if (settings.histogram_x.present && settings.histogram_y.present) {
        ProfileWriteInt(&profile, "Window", "HistogramX", settings.histogram_x.value);
        ProfileWriteInt(&profile, "Window", "HistogramY", settings.histogram_y.value);
    }
    ProfileWriteInt(&profile, "Window", "Dpi", settings.dpi);
    ProfileWriteInt(&profile, "Window", "ListView", settings.list_view);
    ProfileWriteInt(&profile, "Window", "ThumbnailSize", settings.thumbnail_size);
    WriteFlag(&profile, "Culling", "ConfirmDelete", settings.confirm_delete);
    WriteFlag(&profile, "Culling", "Pairs", settings.pair_files);
    ProfileWriteInt(&profile, "Culling", "Filter", settings.list_filter);
    // A target is written once it has been set, so that clearing it clears it.
    for (int k = 0; k < kCopyTargets; ++k) {
        std::string key = "Target" + std::to_string(k + 1), old;
        if (settings.targets[k][0] || ProfileFind(profile, "Culling", key.c_str(), &old))
            ProfileWriteString(&profile, "Culling", key.c_str(), settings.targets[k]);
    }
    return ProfileSave(profile, path);
}
