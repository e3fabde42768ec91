// Auto download from removable media: on the arrival of a volume, every JPEG
// image on it is copied into a dated subfolder of the download folder (Win32 user interface).
#include "operations/auto_download_win.h"
#include "operations/download_ui_progress_win.h"

#include <dbt.h>

#include <cstring>
#include <new>

#include "base/file_io.h"
#include "base/texts.h"
#include "platform/local_time_win.h"
#include "rules/download_names.h"

namespace {

constexpr int kTextCannotWriteFile = 653;
constexpr int kTextCannotCreateDirectory = 668;

struct FindHandle {
    HANDLE handle;
    ~FindHandle() {
        if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
    }
};

// The name part of a path: after its last backslash or slash.
const char* NameOf(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos || cut == 0 ? path.c_str() : path.c_str() + cut + 1;
}

// The local calendar date of a file's last write (with the offset of that
// date), read through a handle opened for reading only.
bool LastWriteDate(const std::string& path, SYSTEMTIME* date) {
    HANDLE file = CreateFileW(Utf8ToWide(path.c_str()).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    FILETIME written;
    bool ok = GetFileTime(file, nullptr, nullptr, &written) && FileTimeToLocalTime(written, date);
    CloseHandle(file);
    return ok;
}

// Appends the files of one pattern whose extension really is the pattern's.
bool ScanPattern(const DownloadUi* ui, const std::string& folder, const char* extension,
                 std::vector<std::string>* images) {
    std::wstring pattern = Utf8ToWide(JoinFolderPath(folder, std::string("*.") + extension).c_str());
    WIN32_FIND_DATAW data;
    FindHandle find = {FindFirstFileW(pattern.c_str(), &data)};
    if (find.handle == INVALID_HANDLE_VALUE) return true;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        std::string name = WideToUtf8(data.cFileName);
        if (HasExtension(name.c_str(), extension)) {
            try {
                images->push_back(JoinFolderPath(folder, name));
            } catch (const std::bad_alloc&) {
                // the list cannot grow: this image is left out
            }
        }
        if (ui->pump(ui->user)) return false;
    } while (FindNextFileW(find.handle, &data));
    return true;
}

// Copies one image, failing on an existing destination; asks Abort, Retry or
// Ignore on failure. Returns false when the user chose Abort.
bool CopyImage(const DownloadTarget& download, const DownloadUi* ui, const std::string& source, const std::string& target) {
    std::wstring from = Utf8ToWide(source.c_str());
    std::wstring to = Utf8ToWide(target.c_str());
    while (!CopyFileW(from.c_str(), to.c_str(), TRUE)) {
        int answer = ui->prompt(ui->user, download.owner, LoadText(kTextCannotWriteFile), source.c_str(),
                                MB_ABORTRETRYIGNORE | MB_ICONERROR);
        if (answer == IDABORT) return false;
        if (answer != IDRETRY) break;
    }
    return true;
}

}  // namespace

bool ScanForImages(const DownloadUi* ui, const std::string& folder, std::vector<std::string>* images) {
    ui->set_text(ui->user, folder.c_str());
    ui->set_position(ui->user, 0);
    if (!ScanPattern(ui, folder, "jpg", images)) return false;
    if (!ScanPattern(ui, folder, "jpeg", images)) return false;

    std::wstring pattern = Utf8ToWide(JoinFolderPath(folder, "*.*").c_str());
    WIN32_FIND_DATAW data;
    FindHandle find = {FindFirstFileW(pattern.c_str(), &data)};
    if (find.handle == INVALID_HANDLE_VALUE) return true;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
        if (std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0) continue;
        // A junction or link may lead back up the tree: it is not followed.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
        if (!ScanForImages(ui, JoinFolderPath(folder, WideToUtf8(data.cFileName)), images)) return false;
        if (ui->pump(ui->user)) return false;
    } while (FindNextFileW(find.handle, &data));
    return true;
}

int CreateDirectoryPath(const char* path) {
    std::vector<std::string> folders;
    int components = DirectoryPathFolders(path, &folders);
    for (const std::string& folder : folders) {
        std::wstring wide = Utf8ToWide(folder.c_str());
        DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        if (!CreateDirectoryW(wide.c_str(), nullptr)) return 0;
    }
    return components;
}

std::string DownloadImages(const DownloadTarget& download, const char* root_path, const DownloadUi* ui) {
    DownloadProgressDialog dialog;
    DownloadUi fallback;
    if (ui == nullptr) {
        fallback = ProgressDialogDownloadUi(&dialog, download.instance);
        ui = &fallback;
    }
    ui->open(ui->user, download.owner);
    std::vector<std::string> images;
    std::string downloaded;
    SYSTEMTIME date;
    if (ScanForImages(ui, root_path, &images) && !images.empty() && LastWriteDate(images.front(), &date)) {
        char name[kFolderNameCapacity + 1];
        FormatFolderName(download.date_format, date.wYear, date.wMonth, date.wDay, name, kFolderNameCapacity);
        std::string target = JoinFolderPath(download.download_folder, name);
        // The path must fit the app's folder text whole, or the tree and list would show another folder.
        if (target.size() >= download.max_path_bytes || CreateDirectoryPath(target.c_str()) == 0) {
            ui->prompt(ui->user, download.owner, LoadText(kTextCannotCreateDirectory), target.c_str(),
                       MB_OK | MB_ICONERROR);
        } else {
            size_t count = images.size();
            for (size_t i = 0; i < count; ++i) {
                ui->set_text(ui->user, NameOf(images[i]));
                ui->set_position(ui->user, static_cast<int>((i * 200 + count) / (2 * count)));
                bool go_on = CopyImage(download, ui, images[i], JoinFolderPath(target, NameOf(images[i])));
                if (ui->pump(ui->user) || !go_on) break;
            }
            downloaded = target;
        }
    }
    images.clear();
    ui->close(ui->user, download.owner);
    return downloaded;
}

bool ArrivedVolumeRoot(WPARAM wparam, LPARAM lparam, char root[4]) {
    if (wparam != DBT_DEVICEARRIVAL || lparam == 0) return false;
    auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lparam);
    if (header->dbch_devicetype != DBT_DEVTYP_VOLUME) return false;
    DWORD mask = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lparam)->dbcv_unitmask;
    int letter = 0;
    while (letter < 26 && (mask & (1u << letter)) == 0) ++letter;
    if (letter == 26) return false;
    root[0] = static_cast<char>('A' + letter);
    root[1] = ':';
    root[2] = '\\';
    root[3] = 0;
    return true;
}
