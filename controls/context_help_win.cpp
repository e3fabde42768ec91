// Context help (Win32 user interface). The HTML Help component is loaded on
// the first request; when it cannot be loaded, or its text popup does not
// appear (it returns no window), a tracking tooltip shows the text instead.
#include "controls/context_help_win.h"

#include <commctrl.h>

#include <string>

#include "base/file_io.h"
#include "base/texts.h"

namespace {

constexpr UINT kDisplayTextPopup = 0x000E;  // HH_DISPLAY_TEXT_POPUP
constexpr UINT_PTR kHideTimer = 0x4850;
constexpr UINT kPopupShownMs = 10000;
// Besides limiting the width in pixels, setting a maximum makes the tooltip break long text into
// several lines.
constexpr int kPopupMaxWidth = 420;

// HH_POPUP with wide strings: the request of the text popup.
struct HelpPopupRequest {
    // The component reads this structure by its memory layout, so the order and types of the
    // fields must stay as they are. The size field tells it which structure it was given.
    int size;
    HINSTANCE instance;
    UINT string_id;
    const wchar_t* text;
    POINT point;
    COLORREF foreground;
    COLORREF background;
    RECT margins;
    const wchar_t* font;
};

// The help record is found from its tooltip by this window property.
constexpr wchar_t kHelpProperty[] = L"VistariumContextHelp";

ContextHelp::HtmlHelpFunction HtmlHelpEntry(ContextHelp* help) {
    if (!help->html_help_tried) {
        // The flag is set before the attempt, so a failed load is not repeated on each request.
        // The module is not released afterwards, which keeps the stored function pointer valid.
        help->html_help_tried = true;
        if (HMODULE module = LoadLibraryW(L"hhctrl.ocx"))
            help->html_help = reinterpret_cast<ContextHelp::HtmlHelpFunction>(
                reinterpret_cast<void*>(GetProcAddress(module, "HtmlHelpW")));
    }
    return help->html_help;
}

void CALLBACK HidePopupLater(HWND window, UINT, UINT_PTR timer, DWORD) {
    // A window timer repeats until it is killed, so it is stopped before anything else. The
    // callback receives no pointer of its own, hence the window property that leads back to the
    // record.
    KillTimer(window, timer);
    if (auto* help = static_cast<ContextHelp*>(GetPropW(window, kHelpProperty)))
        HideContextHelp(help);
}

// The tooltip control identifies a tool by hwnd and uId together, so adding, updating and
// activating must all use the same pair. The text pointer refers to help->tooltip_text and is
// valid only until that string changes.
TOOLINFOW ToolOf(ContextHelp* help, HWND owner) {
    TOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = owner;
    tool.uId = 1;
    tool.lpszText = const_cast<wchar_t*>(help->tooltip_text.c_str());
    return tool;
}

// The tracking tooltip, owned by the top-level window of the request.
HWND TooltipFor(ContextHelp* help, HWND window) {
    HWND owner = GetAncestor(window, GA_ROOT);
    // The tooltip is reused while the same top-level window asks. IsWindow is needed because
    // Windows destroys an owned window together with its owner, which leaves an old handle in the
    // record.
    if (help->tooltip && IsWindow(help->tooltip) && help->tooltip_owner == owner)
        return help->tooltip;
    if (help->tooltip && IsWindow(help->tooltip)) {
        RemovePropW(help->tooltip, kHelpProperty);
        DestroyWindow(help->tooltip);
    }
    help->tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                    WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0, owner,
                                    nullptr, nullptr, nullptr);
    help->tooltip_owner = owner;
    if (!help->tooltip) return nullptr;
    SetPropW(help->tooltip, kHelpProperty, help);
    SendMessageW(help->tooltip, TTM_SETMAXTIPWIDTH, 0, kPopupMaxWidth);
    TOOLINFOW tool = ToolOf(help, owner);
    SendMessageW(help->tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    return help->tooltip;
}

void ShowTooltip(ContextHelp* help, HWND window, const std::wstring& text, POINT point) {
    // Hiding first stops the old timer, which could otherwise cut the new text short, and takes
    // the tooltip down before its string is replaced.
    HideContextHelp(help);
    HWND tip = TooltipFor(help, window);
    if (!tip) return;
    // The text must be stored before ToolOf runs, since ToolOf takes the pointer from this string.
    help->tooltip_text = text;
    TOOLINFOW tool = ToolOf(help, help->tooltip_owner);
    SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(point.x, point.y));
    // Activation comes after text and position, so the tooltip does not appear with the old text
    // or at the old place.
    SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    SetTimer(tip, kHideTimer, kPopupShownMs, HidePopupLater);
}

void ShowHelpText(ContextHelp* help, HWND window, HWND caller, const char* text, POINT point) {
    // The request holds only a pointer into this string, so it has to live until the call below
    // returns; the tooltip fallback uses it too.
    std::wstring wide = Utf8ToWide(text);
    HelpPopupRequest request = {};
    request.size = sizeof request;
    request.text = wide.c_str();
    request.point = point;
    // A margin of -1 asks HTML Help for its default on that side.
    request.margins = {-1, -1, -1, -1};
    request.font = L",10,,";
    HWND shown = nullptr;
    if (ContextHelp::HtmlHelpFunction html_help = HtmlHelpEntry(help))
        shown = html_help(caller ? caller : window, nullptr, kDisplayTextPopup,
                          reinterpret_cast<DWORD_PTR>(&request));
    if (!shown) ShowTooltip(help, window, wide, point);
}

bool IsStaticClass(HWND window) {
    // A longer class name is cut to 15 characters and so cannot equal "static". If the call fails,
    // the empty string does not match either.
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    return lstrcmpiW(name, L"static") == 0;
}

}  // namespace

bool ShowContextHelp(ContextHelp* help, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                     int substitute_ok, int substitute_cancel, int substitute_yes,
                     int substitute_no) {
    int id = -1;
    POINT point = {};
    if (message == WM_CONTEXTMENU) {
        point.x = LOWORD(lparam);
        point.y = HIWORD(lparam);
        POINT client = point;
        ScreenToClient(window, &client);
        HWND child = ChildWindowFromPointEx(window, client, CWP_SKIPINVISIBLE);
        if (!child || child == window) return false;
        id = GetDlgCtrlID(child);
        // Control ids may come back as 16-bit values, so 65535 is read as -1 here and counts as no
        // id, just like 0.
        if (static_cast<int16_t>(id) < 1 && IsStaticClass(child)) {
            // A label without an id explains the control that follows it.
            if (HWND next = GetWindow(child, GW_HWNDNEXT)) id = GetDlgCtrlID(next);
        }
    } else if (message == WM_HELP) {
        const auto* info = reinterpret_cast<const HELPINFO*>(lparam);
        if (!info) return false;
        id = info->iCtrlId;
        point = info->MousePos;
    } else {
        return false;
    }
    (void)wparam;
    // This test comes before the mapping below, so it concerns the control's own id and not a
    // substitute.
    if (id == -1) return false;
    switch (id) {
        case IDOK:
            id = substitute_ok;
            break;
        case IDCANCEL:
            id = substitute_cancel;
            break;
        case IDYES:
            id = substitute_yes;
            break;
        case IDNO:
            id = substitute_no;
            break;
        default:
            break;
    }
    const char* text = LoadText(id);
    // The lookup uses the id after substitution. If no control has it, caller is null and
    // ShowHelpText passes the window itself.
    if (text[0] != '\0') ShowHelpText(help, window, GetDlgItem(window, id), text, point);
    return true;
}

// The handle is returned whether the tooltip is showing or hidden; null also covers a tooltip that
// has been destroyed.
HWND ContextHelpPopup(const ContextHelp* help) {
    return help->tooltip && IsWindow(help->tooltip) ? help->tooltip : nullptr;
}

// The tooltip is only deactivated, not destroyed, so the next request can reuse it. Both the timer
// callback and ShowTooltip come through here, and a call with nothing to hide has no effect.
void HideContextHelp(ContextHelp* help) {
    HWND tip = ContextHelpPopup(help);
    if (!tip) return;
    KillTimer(tip, kHideTimer);
    TOOLINFOW tool = ToolOf(help, help->tooltip_owner);
    SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}
