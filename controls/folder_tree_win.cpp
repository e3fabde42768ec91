// The folder pane: the computer, its drives and their folders in a TreeViewer,
// loaded lazily and opened down to the selected path (Win32 user interface).
#include "controls/folder_tree_win.h"

#include <shellapi.h>

#include <cstring>
#include <string>

#include "base/file_io.h"
#include "platform/holders_win.h"

namespace {

// The root's label is the same in every language.
const char kComputerText[] = "Computer";

// Folds only A to Z, so the bytes of multi-byte UTF-8 characters pass through unchanged and names
// that differ in the case of a non-ASCII letter count as different.
int AsciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Compares at most length bytes. If one string ends first, its terminator differs from the other's
// byte and the result is false.
bool SamePrefixNoCase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (AsciiLower(static_cast<unsigned char>(a[i])) !=
            AsciiLower(static_cast<unsigned char>(b[i])))
            return false;
        // Both strings end here, as a[i] equals b[i]; going on would read past their terminators.
        if (a[i] == '\0') return true;
    }
    return true;
}

bool EndsWithSeparator(const char* path) {
    size_t length = std::strlen(path);
    return length > 0 && (path[length - 1] == '\\' || path[length - 1] == '/');
}

// out must hold kFolderPathCapacity bytes. A longer path is cut to fit, so the result is always
// terminated.
void CopyPath(char* out, const char* path) {
    size_t length = std::strlen(path);
    if (length >= kFolderPathCapacity) length = kFolderPathCapacity - 1;
    std::memcpy(out, path, length);
    out[length] = '\0';
}

int ImageForDriveType(UINT type) {
    switch (type) {
        case DRIVE_REMOVABLE:
            return kImageRemovable;
        case DRIVE_FIXED:
            return kImageFixedDisk;
        case DRIVE_REMOTE:
            return kImageNetwork;
        case DRIVE_CDROM:
            return kImageCdRom;
        case DRIVE_RAMDISK:
            return kImageRamDisk;
        default:
            return kImageUnknownDrive;
    }
}

// The dot test drops "." and "..", which would otherwise make nearly every folder look as if it
// had a subfolder; it also hides names such as ".cache".
bool IsListedFolder(const WIN32_FIND_DATAW& data) {
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0 &&
           data.cFileName[0] != L'.';
}

// The "TreeImage" strip in a 24-bit image list, its top-left pixel's colour
// (magenta) transparent. Loaded by hand rather than with ImageList_LoadImage,
// which keeps the strip's 8-bit depth and, under Wine, maps its greys to other
// palette entries.
HIMAGELIST LoadTreeImages(HINSTANCE instance) {
    // Each image is 16 by 16 pixels, and the list starts with room for nine. ILC_MASK is needed
    // because ImageList_AddMasked builds the transparency mask from a colour.
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 9, 0);
    if (images == nullptr) return nullptr;
    GdiObject<HBITMAP> bitmap(static_cast<HBITMAP>(
        LoadImageW(instance, L"TreeImage", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    // Without the picture the tree still works, with blank images.
    if (!bitmap) return images;
    COLORREF transparent;
    {
        // The device context is confined to this block because the image list must not be given a
        // bitmap that is still selected into one.
        MemoryDc dc(CreateCompatibleDC(nullptr));
        SelectedObject selected(dc.Get(), bitmap.Get());
        transparent = GetPixel(dc.Get(), 0, 0);
    }
    // The strip is cut into images by width, so pixels 0 to 15 become image 0 and 16 to 31 image
    // 1. The order of pictures in the strip therefore has to match the kImage constants.
    ImageList_AddMasked(images, bitmap.Get(), transparent);
    return images;
}

// Marks a folder entry expandable when the folder has a listed subfolder.
void ProbeFolder(void* user, TreeEntry* entry) {
    if (entry->path == nullptr) return;
    char path[kFolderPathCapacity];
    // PopulateFolder appends to the path it is given, so it works on a copy and the entry's own
    // path stays intact.
    CopyPath(path, entry->path);
    PopulateFolder(static_cast<FolderTree*>(user), path, nullptr, entry, true);
}

}  // namespace

bool CreateFolderTree(FolderTree* folders, HINSTANCE instance, HWND owner, int control_id,
                      const RECT* rect, const char* initial_path) {
    *folders = {};
    folders->owner = owner;
    folders->control_id = control_id;
    folders->instance = instance;
    std::string path;
    if (initial_path != nullptr) {
        path = initial_path;
    } else {
        wchar_t current[MAX_PATH];
        DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
        if (length > 0 && length < MAX_PATH) path = WideToUtf8(current);
    }
    // With the closing separator, the start folder itself passes PopulateFolder's folder_on_path
    // test, so its subfolders get their probes requested.
    if (path.empty() || (path.back() != '\\')) path += '\\';
    FolderTreeSetSelectedPath(folders, path.c_str());
    RECT place = rect != nullptr ? *rect : RECT{0, 0, 1, 1};
    folders->tree =
        TreeCreate(instance, owner, control_id, place.left, place.top, place.right - place.left,
                   place.bottom - place.top, WS_EX_CLIENTEDGE, 1250);
    if (folders->tree == nullptr) return false;
    // The tree keeps this pointer for later probes, so the FolderTree must stay at the same
    // address while the control exists. The probe is set before the rebuild requests any.
    TreeSetProbe(folders->tree, ProbeFolder, folders);
    TreeSetImageList(folders->tree, LoadTreeImages(instance));
    RebuildFolderTree(folders);
    TreeShow(folders->tree, true);
    return true;
}

void DestroyFolderTree(FolderTree* folders) {
    if (folders == nullptr) return;
    TreeDestroy(folders->tree);
    // A null tree makes later calls to FolderTreeNotify and RebuildFolderTree return early.
    folders->tree = nullptr;
}

HWND FolderTreeWindow(const FolderTree* folders) {
    return folders != nullptr ? TreeWindow(folders->tree) : nullptr;
}

void FolderTreeSetSelectedPath(FolderTree* folders, const char* path) {
    // A null path clears the selection; the next rebuild then lists the drives but reads and
    // expands none of them.
    CopyPath(folders->selected_path, path != nullptr ? path : "");
}

bool RebuildFolderTree(FolderTree* folders) {
    TreeControl* tree = folders->tree;
    if (tree == nullptr) return false;
    TreeClear(tree, nullptr);
    TreeEntry* root = TreeAddEntry(tree, nullptr, nullptr, kComputerText, kImageComputer,
                                   kImageComputer, 0, true, true, 0, false);
    DWORD drives = GetLogicalDrives();
    // A drive without a medium must not ask for one while the tree is built.
    UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    TreeSetRedraw(tree, false);
    for (int letter = 0; letter < 26 && root != nullptr; ++letter) {
        // Bit 0 stands for drive A, so letter 2 tests bit 2 and gives "C:\".
        if ((drives & (1u << letter)) == 0) continue;
        wchar_t root_path[4] = {static_cast<wchar_t>(L'A' + letter), L':', L'\\', 0};
        int image = ImageForDriveType(GetDriveTypeW(root_path));
        SHFILEINFOW info = {};
        SHGetFileInfoW(root_path, 0, &info, sizeof info, SHGFI_DISPLAYNAME);
        // Without a display name from the shell, the root path itself is the label.
        std::string text = WideToUtf8(info.szDisplayName[0] != 0 ? info.szDisplayName : root_path);
        char path[kFolderPathCapacity] = {static_cast<char>('A' + letter), ':', '\\', 0};
        TreeEntry* drive = TreeAddEntry(tree, root, path, text.c_str(), image, image, 0, true, true,
                                        letter, false);
        if (drive == nullptr) continue;
        // Only the drive of the selected path is read here; the others return false at once and
        // stay collapsed.
        if (PopulateFolder(folders, path, folders->selected_path, drive, false))
            TreeSetExpanded(tree, drive, true);
    }
    // The error mode belongs to the whole process, so the caller's value is put back.
    SetErrorMode(old_mode);
    TreeSetRedraw(tree, true);
    TreeRepaint(tree);

    char selected[kFolderPathCapacity];
    CopyPath(selected, folders->selected_path);
    size_t length = std::strlen(selected);
    // Folder entries store their paths without a closing separator but drives keep theirs:
    // "C:\Photos\" is looked up as "C:\Photos", while "C:\", three characters long, stays as it
    // is.
    if (length > 3 && EndsWithSeparator(selected)) selected[length - 1] = '\0';
    TreeEntry* entry = TreeFindPath(tree, nullptr, selected);
    if (entry != nullptr) TreeSelect(tree, entry);
    return true;
}

// Lists the subfolders of folder_path under entry, recursing along selected_path, or with
// probe_only just marks entry expandable at the first one found. folder_path is a working buffer
// of kFolderPathCapacity bytes and comes back with a closing separator. A true result means the
// folder was tried, even if it was empty or unreadable.
bool PopulateFolder(FolderTree* folders, char* folder_path, const char* selected_path,
                    TreeEntry* entry, bool probe_only) {
    if (folder_path == nullptr || folder_path[0] == '\0') return false;
    if (selected_path != nullptr && folder_path[0] != selected_path[0]) return false;
    size_t length = std::strlen(folder_path);
    if (!EndsWithSeparator(folder_path)) {
        // Room is needed for both the separator and the terminator.
        if (length + 1 >= kFolderPathCapacity) return false;
        folder_path[length++] = '\\';
        folder_path[length] = '\0';
    }
    bool folder_on_path =
        selected_path != nullptr && SamePrefixNoCase(folder_path, selected_path, length);

    std::wstring pattern = Utf8ToWide(folder_path) + L"*.*";
    WIN32_FIND_DATAW data;
    FindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                     nullptr, 0));
    if (find) {
        do {
            if (!IsListedFolder(data)) continue;
            if (probe_only) {
                TreeMarkExpandable(entry);
                break;
            }
            std::string name = WideToUtf8(data.cFileName);
            if (length + name.size() >= kFolderPathCapacity) continue;  // too deep to keep its path
            std::memcpy(folder_path + length, name.c_str(), name.size() + 1);
            size_t sub_length = length + name.size();
            // For the selection "C:\Photos\Trip\", the subfolder "C:\Photos" matches over 9
            // characters and is opened, then "C:\Photos\Trip" over 14 in the nested call.
            bool sub_on_path = selected_path != nullptr &&
                               std::strlen(selected_path) >= sub_length &&
                               SamePrefixNoCase(folder_path, selected_path, sub_length);
            TreeEntry* sub =
                TreeAddEntry(folders->tree, entry, folder_path, name.c_str(), kImageClosedFolder,
                             kImageOpenFolder, 0, false, true, 0, false);
            if (sub != nullptr && (folder_on_path || selected_path == nullptr)) {
                if (sub_on_path) {
                    TreeSetExpanded(folders->tree, sub, true);
                    PopulateFolder(folders, folder_path, selected_path, sub, false);
                } else {
                    // Probed when its row is first shown: a folder of 5000
                    // subfolders opens with a probe per visible row only.
                    TreeRequestProbe(sub);
                }
            }
            // Cuts the name, and whatever the nested call appended, off the shared buffer before
            // the next name is written.
            folder_path[length] = '\0';
        } while (FindNextFileW(find.Get(), &data));
    }
    folder_path[length] = '\0';
    return true;
}

void FolderTreeNotify(FolderTree* folders, HWND window, UINT message, WPARAM wparam,
                      LPARAM lparam) {
    (void)window;
    if (folders == nullptr || folders->tree == nullptr || message != WM_COMMAND) return;
    if (LOWORD(wparam) != folders->control_id) return;
    auto* entry = reinterpret_cast<TreeEntry*>(lparam);
    // The computer entry has no path, so expanding or selecting it does nothing here.
    if (entry == nullptr || entry->path == nullptr) return;
    switch (HIWORD(wparam)) {
        case kTreeNotifyExpanded: {
            char path[kFolderPathCapacity];
            CopyPath(path, entry->path);
            // Inside a rebuild the control is already quiet; it repaints once at its end.
            bool old_redraw = TreeRedraw(folders->tree);
            TreeSetRedraw(folders->tree, false);
            // A null selected path lists one level only and requests a probe for each subfolder
            // added.
            PopulateFolder(folders, path, nullptr, entry, false);
            if (old_redraw) {
                TreeSetRedraw(folders->tree, true);
                TreeRepaint(folders->tree);
            }
            break;
        }
        case kTreeNotifySelected:
            // Remembered so that the next rebuild opens the tree down to this folder again.
            FolderTreeSetSelectedPath(folders, entry->path);
            break;
        default:
            break;
    }
}
