// Deleting a logged registry value or key and pruning its emptied parents
// (Win32 side of the uninstaller).
#include <string>

#include "uninstall/removal_win.h"
#include "platform/holders_win.h"

namespace {

// Deletes parent\name when that key has no subkeys (its values go with it).
bool DeleteKeyWithoutSubkeys(HKEY parent, const std::wstring& name) {
    if (name.empty()) return false;  // an empty name would be the parent itself
    {
        RegistryKey key;
        if (RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS)
            return false;
        DWORD subkeys = 0;
        if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            subkeys != 0)
            return false;
    }
    return RegDeleteKeyW(parent, name.c_str()) == ERROR_SUCCESS;
}

}  // namespace

bool DeleteRegistryEntry(HKEY hive, const wchar_t* base_path, const wchar_t* item_path) {
    if (!base_path || !*base_path || !item_path) return false;
    // Outer backslashes name nothing; without this "\Key" would lead the walk
    // to the base key itself.
    std::wstring path = item_path;
    size_t first = path.find_first_not_of(L'\\');
    if (first == std::wstring::npos) return false;
    path = path.substr(first, path.find_last_not_of(L'\\') - first + 1);

    RegistryKey base;
    if (RegOpenKeyExW(hive, base_path, 0, KEY_ALL_ACCESS, base.Out()) != ERROR_SUCCESS)
        return false;

    bool succeeded = false;
    bool at_item = true;  // only the item's own leaf may name a value
    for (size_t cut = path.rfind(L'\\'); cut != std::wstring::npos; cut = path.rfind(L'\\')) {
        std::wstring leaf = path.substr(cut + 1);
        path.resize(cut);
        if (leaf.empty()) continue;
        bool leaf_is_item = at_item;
        at_item = false;
        RegistryKey parent;
        if (RegOpenKeyExW(base.Get(), path.c_str(), 0, KEY_ALL_ACCESS, parent.Out()) !=
            ERROR_SUCCESS) {
            succeeded = false;
            continue;
        }
        succeeded =
            (leaf_is_item && RegDeleteValueW(parent.Get(), leaf.c_str()) == ERROR_SUCCESS) ||
            DeleteKeyWithoutSubkeys(parent.Get(), leaf);
        if (!succeeded) return false;
    }
    // Cut down to its first component: a key directly below the base key.
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return DeleteKeyWithoutSubkeys(base.Get(), path);
}
