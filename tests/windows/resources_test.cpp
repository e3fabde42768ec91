// vistarium's resources: every picture by name at its size, and the accelerator table.
// Windows test group: engine (its suites run in one process under Wine)
#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Loads the pictures and the accelerator table built into the running test program and compares
// them with fixed expectations. The picture test walks a table of names, loads each entry and
// measures it: bitmaps go straight to BitmapSize, while icons and cursors go through IconSize,
// which passes their mask on to BitmapSize. The other two tests read one pixel of the tree strip
// and look up key combinations in a copy of the accelerator table. Each test releases what it
// loaded.
SIZE BitmapSize(HANDLE image) {
    BITMAP info = {};
    GetObjectW(image, sizeof info, &info);
    return {info.bmWidth, info.bmHeight};
}

// GetIconInfo creates new bitmaps that the caller must delete, so both go before returning.
// Without a colour bitmap the mask stacks two halves: a 32 x 64 mask means a 32 x 32 picture. On
// failure the result is 0 x 0, which matches no entry in the table.
SIZE IconSize(HICON icon) {
    ICONINFO info = {};
    SIZE size = {};
    if (!GetIconInfo(icon, &info)) return size;
    size = BitmapSize(info.hbmMask);
    if (!info.hbmColor) size.cy /= 2;  // a monochrome mask holds both halves
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return size;
}

}  // namespace

TEST(Resources, PicturesByName) {
    struct Case {
        const wchar_t* name;
        UINT type;
        int width;
        int height;
    };
    const Case cases[] = {
        {L"AppIcon", IMAGE_ICON, 16, 16},         {L"AppIcon", IMAGE_ICON, 32, 32},
        {L"ImageIcon", IMAGE_ICON, 16, 16},       {L"IconError", IMAGE_ICON, 32, 32},
        {L"IconQuestion", IMAGE_ICON, 32, 32},    {L"IconWarning", IMAGE_ICON, 32, 32},
        {L"IconInformation", IMAGE_ICON, 32, 32}, {L"TreeImage", IMAGE_BITMAP, 144, 16},
        {L"MirrorX", IMAGE_BITMAP, 16, 16},       {L"MirrorY", IMAGE_BITMAP, 16, 16},
        {L"Rotate90", IMAGE_BITMAP, 16, 16},      {L"Rotate180", IMAGE_BITMAP, 16, 16},
        {L"Rotate270", IMAGE_BITMAP, 16, 16},     {L"LinkCursor", IMAGE_CURSOR, 32, 32},
    };
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const Case& c : cases) {
        // Zero asks for the size stored in the resource. Passing 144 x 16 for a bitmap would
        // stretch it to fit, and the size check would prove nothing.
        int want = c.type == IMAGE_BITMAP ? 0 : c.width;
        // The comparison counts as 1 or 0, so the flag is passed for bitmaps and no flag for icons
        // and cursors.
        HANDLE image = LoadImageW(instance, c.name, c.type, want, want,
                                  LR_LOADMAP3DCOLORS * (c.type == IMAGE_BITMAP));
        ASSERT_NE(image, nullptr) << c.name;
        SIZE size =
            c.type == IMAGE_BITMAP ? BitmapSize(image) : IconSize(static_cast<HICON>(image));
        EXPECT_EQ(size.cx, c.width) << c.name;
        EXPECT_EQ(size.cy, c.height) << c.name;
        if (c.type == IMAGE_BITMAP)
            DeleteObject(image);
        else if (c.type == IMAGE_ICON)
            DestroyIcon(static_cast<HICON>(image));
        else
            DestroyCursor(static_cast<HCURSOR>(image));
    }
}

TEST(Resources, TreeImageTransparentColourIsMagenta) {
    // A DIB section keeps the colours stored in the resource instead of converting them to the
    // display format, so the exact comparison below holds.
    HBITMAP strip = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), L"TreeImage",
                                                    IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(strip, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, strip);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 255));
    // A bitmap must be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(strip);
}

// F5 refreshes; Ctrl+A selects every row; Ctrl+R, Ctrl+L and Ctrl+U give
// the commands of the rotate right, rotate left and upright buttons; Ctrl+T
// switches the list between its details and its thumbnails.
TEST(Resources, AcceleratorsGiveTheirCommands) {
    HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), L"MainAccelerators");
    ASSERT_NE(table, nullptr);
    ACCEL entries[32] = {};
    int count = CopyAcceleratorTableW(table, entries, 32);
    // Compares the whole set of modifiers, so an entry for Ctrl+Shift+A does not pass for Ctrl+A,
    // while other flag bits are masked off. Commands are 16-bit unsigned values, so -1 cannot be
    // mistaken for one.
    auto command_of = [&](WORD key, BYTE modifiers) {
        for (int i = 0; i < count; ++i)
            if (entries[i].key == key && (entries[i].fVirt & (FVIRTKEY | FCONTROL | FSHIFT |
                                                              FALT)) == (FVIRTKEY | modifiers))
                return static_cast<int>(entries[i].cmd);
        return -1;
    };
    EXPECT_EQ(command_of(VK_F5, 0), 238);
    EXPECT_EQ(command_of('A', FCONTROL), 1501);
    EXPECT_EQ(command_of('R', FCONTROL), 250);
    EXPECT_EQ(command_of('L', FCONTROL), 252);
    EXPECT_EQ(command_of('U', FCONTROL), 803);
    EXPECT_EQ(command_of('T', FCONTROL), 1650);
    DestroyAcceleratorTable(table);
}
