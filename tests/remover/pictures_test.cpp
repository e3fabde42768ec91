// remover's pictures: its icon, the message box icons and the logo, by name.
// Windows test group: steps (its suites run in one process under Wine)
#include <gtest/gtest.h>

#include <windows.h>

TEST(RemoverResources, PicturesByName) {
    // A null name gives the running program itself, so the pictures are looked up in the resources
    // linked into this test executable.
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const wchar_t* name :
         {L"AppIcon", L"IconError", L"IconQuestion", L"IconWarning", L"IconInformation"}) {
        HICON icon = static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, 32, 32, 0));
        EXPECT_NE(icon, nullptr);
        if (icon) DestroyIcon(icon);
    }
    // With both sizes zero and no default-size flag the bitmap loads at its stored size, so the 92
    // by 215 checked below is the picture's own.
    HBITMAP logo = static_cast<HBITMAP>(LoadImageW(instance, L"LogoBitmap", IMAGE_BITMAP, 0, 0, 0));
    ASSERT_NE(logo, nullptr);
    BITMAP info = {};
    GetObjectW(logo, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 92);
    EXPECT_EQ(info.bmHeight, 215);
    DeleteObject(logo);
}

TEST(RemoverResources, VersionResource) {
    HRSRC version =
        FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16) /* RT_VERSION */);
    EXPECT_NE(version, nullptr);
}
