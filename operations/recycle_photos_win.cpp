// Moving photos to the Recycle Bin (Win32 user interface).
#include "operations/recycle_photos_win.h"

#include <shellapi.h>

#include "base/file_io.h"
#include "rules/batch_names.h"
#include "rules/pair_files.h"
#include "rules/rename_plan.h"

namespace {

bool FileExists(const std::string& path) {
    return GetFileAttributesW(Utf8ToWide(path.c_str()).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::vector<std::string> PairFilePathsOf(const std::string& photo) {
    std::string folder =
        photo.substr(0, static_cast<size_t>(FileNameOf(photo.c_str()) - photo.c_str()));
    std::vector<std::string> names, paths;
    if (!ListFolderNames(folder, &names)) return paths;
    for (const std::string& name : PairFilesOf(FileNameOf(photo.c_str()), names))
        paths.push_back(folder + name);
    return paths;
}

RecycleOutcome RecyclePhotos(HWND owner, const std::vector<std::string>& photos, bool pair_files) {
    RecycleOutcome outcome;
    for (const std::string& photo : photos) {
        // The files of one photo, each ended by a zero and the list by a second.
        std::wstring from = Utf8ToWide(photo.c_str());
        from.push_back(L'\0');
        if (pair_files)
            for (const std::string& pair : PairFilePathsOf(photo)) {
                from += Utf8ToWide(pair.c_str());
                from.push_back(L'\0');
            }
        from.push_back(L'\0');
        SHFILEOPSTRUCTW operation = {};
        operation.hwnd = owner;
        operation.wFunc = FO_DELETE;
        operation.pFrom = from.c_str();
        // Undo allowed: to the Recycle Bin. No questions of the shell but the
        // one before a file would be deleted outright instead.
        operation.fFlags =
            FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING | FOF_NOERRORUI | FOF_SILENT;
        SHFileOperationW(&operation);
        // What counts is whether the photo is gone, whatever the result says.
        (FileExists(photo) ? outcome.kept : outcome.recycled).push_back(photo);
    }
    return outcome;
}
