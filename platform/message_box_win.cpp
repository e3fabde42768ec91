// The programs' own message box, built from an in-memory dialog template and
// laid out around its measured text (Win32 user interface).
#include "platform/message_box_win.h"

#include <cstring>
#include <string>

#include "base/file_io.h"
#include "base/texts.h"
#include "platform/window_util_win.h"
#include "platform/holders_win.h"

namespace {

// Layout, in client pixels.
constexpr int kMessageLeft = 15;
constexpr int kMessageLeftWithIcon = 65;
constexpr int kMessageTop = 10;
constexpr int kIconPosition = 10;
constexpr int kIconSize = 32;
constexpr int kMinHeight = 53;
constexpr int kMinHeightWithIcon = 103;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 10;
constexpr int kButtonPadding = 8;  // beside a caption that widens its button
constexpr int kButtonsFromBottom = 33;
constexpr int kMargin = 10;
// Beyond the measured text: the overhang of a last glyph that the advance
// widths leave out, so that the label never cuts it.
constexpr int kInkSlack = 4;

constexpr size_t kTemplateSize = 1050;

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_CLIPSIBLINGS |
                               WS_CLIPCHILDREN | DS_MODALFRAME | DS_3DLOOK | DS_SETFONT;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;

struct ButtonSet {
    int count;
    int ids[4];
};

// Buttons by flags & 7, left to right.
constexpr ButtonSet kButtonSets[8] = {
    {1, {IDOK}},
    {2, {IDOK, IDCANCEL}},
    {3, {IDABORT, IDRETRY, IDIGNORE}},
    {3, {IDYES, IDNO, IDCANCEL}},
    {2, {IDYES, IDNO}},
    {2, {IDRETRY, IDCANCEL}},
    {0, {}},
    {0, {}},
};

// The icon resource for flags & 0x70; null for none, "" for an unknown icon value.
const wchar_t* IconName(UINT flags) {
    switch (flags & 0x70) {
        case 0x00:
            return nullptr;
        case 0x10:
            return L"IconError";
        case 0x20:
            return L"IconQuestion";
        case 0x30:
            return L"IconWarning";
        case 0x40:
            return L"IconInformation";
        default:
            return L"";
    }
}

struct BoxRequest {
    HINSTANCE instance;
    UINT flags;
    const wchar_t* text;
};

void PutWord(unsigned char* block, size_t* at, WORD value) {
    std::memcpy(block + *at, &value, sizeof value);
    *at += sizeof value;
}

void PutString(unsigned char* block, size_t* at, const wchar_t* text) {
    size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    std::memcpy(block + *at, text, bytes);
    *at += bytes;
}

void LayOutBox(HWND dialog, const BoxRequest& request) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    const wchar_t* icon = IconName(request.flags);
    ButtonSet buttons = kButtonSets[request.flags & 7];
    if ((request.flags & kMessageBoxIgnoreAll) && buttons.count > 0 && buttons.count < 4)
        buttons.ids[buttons.count++] = kIgnoreAllButton;
    if ((request.flags & kMessageBoxCopyList) && buttons.count > 0 && buttons.count < 4)
        buttons.ids[buttons.count++] = kCopyListButton;

    // Measure the text as an edit control would show it, lines broken only at line ends.
    // The layout is for 96 DPI; the dialog's font (given in points) grows with
    // the system's DPI, and every distance with it.
    RECT measure = {0, 0, 32767, 32767};
    int dpi = 96;
    int button_width = 0;
    {
        WindowDc dc(dialog);
        if (dc.Get()) dpi = GetDeviceCaps(dc.Get(), LOGPIXELSY);
        if (dpi <= 0) dpi = 96;
        button_width = MulDiv(kButtonWidth, dpi, 96);
        SelectedObject selected(dc.Get(), font);
        DrawTextW(dc.Get(), request.text, -1, &measure,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
        // Buttons are 75 pixels wide unless a caption needs more.
        for (int i = 0; i < buttons.count; ++i) {
            std::wstring caption = Utf8ToWide(LoadText(buttons.ids[i]));
            RECT extent = {0, 0, 0, 0};
            DrawTextW(dc.Get(), caption.c_str(), -1, &extent, DT_CALCRECT | DT_SINGLELINE);
            int needed = extent.right + 2 * MulDiv(kButtonPadding, dpi, 96);
            if (needed > button_width) button_width = needed;
        }
    }
    auto scaled = [dpi](int value) { return MulDiv(value, dpi, 96); };
    int text_width = measure.right - measure.left + (measure.right > 0 ? scaled(kInkSlack) : 0);
    int text_height = measure.bottom - measure.top;

    // 2, 3. Client size.
    int text_left = scaled(icon ? kMessageLeftWithIcon : kMessageLeft);
    int text_top = scaled(kMessageTop);
    int margin = scaled(kMargin), gap = scaled(kButtonGap);
    int width = text_left + text_width + margin;
    int row = buttons.count > 0 ? buttons.count * button_width + (buttons.count - 1) * gap : 0;
    if (width < row + 2 * margin) width = row + 2 * margin;
    int height = text_height + scaled(kMessageTop + kButtonsFromBottom + 20);
    int min_height = scaled(icon ? kMinHeightWithIcon : kMinHeight);
    if (height < min_height) {
        text_top += (min_height - height) / 2;
        height = min_height;
    }

    // Window size from the client size, centred on the screen.
    RECT frame = {0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterOnScreen(dialog);

    // The text.
    HWND label =
        CreateWindowExW(0, L"STATIC", request.text, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                        text_left, text_top, text_width, text_height, dialog,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMessageBoxTextId)),
                        request.instance, nullptr);
    if (label && font) SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    // The icon, 32 pixels at 96 DPI and scaled with the box; a missing
    // resource leaves the control empty.
    if (icon) {
        HWND picture = CreateWindowExW(
            0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ICON | SS_REALSIZECONTROL,
            scaled(kIconPosition), scaled(kIconPosition), scaled(kIconSize), scaled(kIconSize),
            dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMessageBoxIconId)),
            request.instance, nullptr);
        HANDLE image = icon[0] ? LoadImageW(request.instance, icon, IMAGE_ICON, scaled(kIconSize),
                                            scaled(kIconSize), LR_DEFAULTCOLOR)
                               : nullptr;
        if (picture && image) {
            SendMessageW(picture, STM_SETICON, reinterpret_cast<WPARAM>(image), 0);
            MoveWindow(picture, scaled(kIconPosition), scaled(kIconPosition), scaled(kIconSize),
                       scaled(kIconSize), FALSE);
        }
    }

    // The buttons, centred; the first is the default and has the focus.
    int x = (width - row) / 2;
    int y = height - scaled(kButtonsFromBottom);
    HWND first = nullptr;
    for (int i = 0; i < buttons.count; ++i) {
        int id = buttons.ids[i];
        std::wstring caption = Utf8ToWide(LoadText(id));
        DWORD style =
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND button = CreateWindowExW(
            0, L"BUTTON", caption.c_str(), style, x, y, button_width, scaled(kButtonHeight), dialog,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), request.instance, nullptr);
        if (button && font) SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (i == 0) first = button;
        x += button_width + gap;
    }
    if (first) {
        SendMessageW(dialog, DM_SETDEFID, static_cast<WPARAM>(buttons.ids[0]), 0);
        SetFocus(first);
    }
}

// The message as Unicode text on the clipboard, its lines ended by CR LF.
void CopyMessageText(HWND dialog) {
    HWND label = GetDlgItem(dialog, kMessageBoxTextId);
    int length = GetWindowTextLengthW(label);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(label, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    std::wstring lines;
    for (wchar_t c : text) {
        if (c == L'\n' && (lines.empty() || lines.back() != L'\r')) lines += L'\r';
        lines += c;
    }
    size_t bytes = (lines.size() + 1) * sizeof(wchar_t);
    GlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory) return;
    {
        GlobalLockHolder lock(memory.Get());
        if (!lock.Bytes()) return;
        std::memcpy(lock.Bytes(), lines.c_str(), bytes);
    }
    ClipboardSession clipboard(dialog);
    if (!clipboard.Open()) return;
    EmptyClipboard();
    if (SetClipboardData(CF_UNICODETEXT, memory.Get()))
        memory.Release();  // the clipboard owns it now
}

INT_PTR CALLBACK MessageBoxProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            LayOutBox(dialog, *reinterpret_cast<const BoxRequest*>(lparam));
            return FALSE;  // the focus is set
        case WM_COMMAND:
            // Buttons, Esc (IDCANCEL) and Enter (the default button) all end
            // the box; "Copy list" copies the message first.
            if (LOWORD(wparam) == kCopyListButton) CopyMessageText(dialog);
            EndDialog(dialog, LOWORD(wparam));
            return TRUE;
        case WM_DESTROY:
            // The icon loaded at the box's size goes with it.
            if (auto icon = reinterpret_cast<HICON>(
                    SendDlgItemMessageW(dialog, kMessageBoxIconId, STM_GETICON, 0, 0)))
                DestroyIcon(icon);
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

int AppMessageBox(HINSTANCE instance, HWND owner, const char* text, const char* caption,
                  UINT flags) {
    std::wstring wide_text = Utf8ToWide(text ? text : "");
    std::wstring wide_caption = Utf8ToWide(caption ? caption : "");

    // DLGTEMPLATE, no menu, default class, the title, 9 points "Helv". The
    // block is 1050 bytes, larger only when a long caption needs it.
    size_t needed = sizeof(DLGTEMPLATE) + 3 * sizeof(WORD) +
                    (wide_caption.size() + 1) * sizeof(wchar_t) + sizeof(WORD) + sizeof(L"Helv") +
                    16;
    size_t size = needed > kTemplateSize ? needed : kTemplateSize;
    GlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size));
    if (!memory) return IDCANCEL;
    {
        GlobalLockHolder lock(memory.Get());
        auto* block = static_cast<unsigned char*>(lock.Bytes());
        if (!block) return IDCANCEL;
        DLGTEMPLATE header = {};
        header.style = kDialogStyle;
        header.dwExtendedStyle = kDialogExStyle;
        header.cdit = 0;
        header.x = 0;
        header.y = 0;
        header.cx = 1;
        header.cy = 1;
        std::memcpy(block, &header, sizeof header);
        size_t at = sizeof header;
        PutWord(block, &at, 0);  // no menu
        PutWord(block, &at, 0);  // default class
        PutString(block, &at, wide_caption.c_str());
        PutWord(block, &at, 9);  // points
        PutString(block, &at, L"Helv");
    }

    HWND focus = GetFocus();
    BoxRequest request = {instance, flags, wide_text.c_str()};
    INT_PTR result;
    {
        GlobalLockHolder lock(memory.Get());
        result = DialogBoxIndirectParamW(instance, static_cast<const DLGTEMPLATE*>(lock.Bytes()),
                                         owner, MessageBoxProc, reinterpret_cast<LPARAM>(&request));
    }
    if (focus && IsWindow(focus)) SetFocus(focus);
    if (result <= 0) return IDCANCEL;
    return static_cast<int>(result);
}
