// The progress dialog of the batch operations, built from in-memory templates
// of the two layouts (Win32 user interface).
#include "controls/progress_dialog_win.h"

#include <commctrl.h>

#include <cstring>
#include <vector>

#include "base/file_io.h"
#include "base/texts.h"
#include "platform/window_util_win.h"
#include "rules/batch_names.h"

namespace {

// A transform calls back once per row of blocks, hundreds of times a photo:
// the bar is drawn and the queue drained at most this often from there
// (drawing the bar on every row doubled the time of a batch under Wine).
constexpr ULONGLONG kTransformPumpInterval = 25;  // milliseconds

// What one open dialog knows, kept with its window (DWLP_USER) from
// OpenProgressDialog to CloseProgressDialog.
struct ProgressState {
    bool cancelled = false;  // set by Cancel, the close box or a quit message
    // The second bar as last set, so that a transform's callbacks only move
    // it when the value changes.
    int second_bar_value = -1;
    bool second_bar_shown = true;
    ULONGLONG last_transform_pump = 0;
};

ProgressState* StateOf(ProgressDialog dialog) {
    return dialog ? reinterpret_cast<ProgressState*>(GetWindowLongPtrW(dialog, DWLP_USER))
                  : nullptr;
}

// The one hook of the tests (SetProgressObserver).
ProgressObserver g_observer = nullptr;
void* g_observer_user = nullptr;

// A DLGTEMPLATE with its items, laid out as the resource compiler would.
struct TemplateWriter {
    std::vector<WORD> words;

    void Word(WORD value) { words.push_back(value); }
    void Dword(DWORD value) {
        Word(LOWORD(value));
        Word(HIWORD(value));
    }
    void String(const wchar_t* text) {
        for (; *text; ++text) Word(static_cast<WORD>(*text));
        Word(0);
    }
    void Align() {
        if (words.size() % 2) Word(0);
    }
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom,
              const wchar_t* class_name, const wchar_t* text) {
        Align();
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        Word(static_cast<WORD>(x));
        Word(static_cast<WORD>(y));
        Word(static_cast<WORD>(cx));
        Word(static_cast<WORD>(cy));
        Word(id);
        if (class_name) {
            String(class_name);
        } else {
            Word(0xFFFF);
            Word(atom);
        }
        String(text);
        Word(0);  // no creation data
    }
};

// The layout of "ProcessingAbortDialog" (one bar) or "ProcessingAbortExDialog"
// (two bars), with the captions of the interface language.
std::vector<WORD> BuildTemplate(int bars) {
    bool slovenian = LanguageOffset() == kSlovenian;
    std::wstring caption = slovenian ? L"Procesiram" : L"Processing";
    std::wstring cancel = Utf8ToWide(slovenian ? "&Prekli\xc4\x8di" : "&Cancel");
    short height = bars == 2 ? 75 : 60;
    TemplateWriter out;
    out.Dword(WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_SETFONT |
              WS_POPUP);
    out.Dword(0);
    out.Word(static_cast<WORD>(bars == 2 ? 4 : 3));
    out.Word(20);
    out.Word(40);
    out.Word(250);
    out.Word(static_cast<WORD>(height));
    out.Word(0);  // no menu
    out.Word(0);  // the dialog class
    out.String(caption.c_str());
    out.Word(8);
    out.String(L"Helv");
    out.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 97, bars == 2 ? 53 : 33, 55, 15, IDCANCEL, 0x0080,
             nullptr, cancel.c_str());
    out.Item(SS_LEFT | SS_NOPREFIX, 5, 2, 240, 18, kProgressTextId, 0x0082, nullptr, L"%1");
    out.Item(0, 5, 20, 240, 12, kProgressBarId, 0, PROGRESS_CLASSW, L"");
    if (bars == 2) out.Item(0, 5, 35, 240, 12, kProgressSecondBarId, 0, PROGRESS_CLASSW, L"");
    return out.words;
}

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(dialog, DWLP_USER, lparam);
            CenterOnScreen(dialog);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDCANCEL) {
                if (ProgressState* state = StateOf(dialog)) state->cancelled = true;
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            if (ProgressState* state = StateOf(dialog)) state->cancelled = true;
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

ProgressDialog OpenProgressDialog(HWND owner, int bars) {
    std::vector<WORD> words = BuildTemplate(bars);
    auto* layout = reinterpret_cast<const DLGTEMPLATE*>(words.data());
    auto* state = new ProgressState;
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), layout, owner,
                                             ProgressDialogProc, reinterpret_cast<LPARAM>(state));
    if (!dialog) delete state;
    if (owner) EnableWindow(owner, FALSE);
    return dialog;
}

void SetProgressText(ProgressDialog dialog, const char* text) {
    if (!dialog) return;
    SetDlgItemTextW(dialog, kProgressTextId, Utf8ToWide(text ? text : "").c_str());
}

void SetProgressPosition(ProgressDialog dialog, int bar, int percent) {
    ProgressState* state = StateOf(dialog);
    if (bar == kProgressSecondBarId && state) {
        state->second_bar_value = percent;
        state->second_bar_shown = true;
    }
    if (dialog) SendDlgItemMessageW(dialog, bar, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    if (g_observer) g_observer(g_observer_user, dialog, bar, percent);
}

bool ProgressCancelled(ProgressDialog dialog) {
    ProgressState* state = StateOf(dialog);
    return state && state->cancelled;
}

bool PumpMessages(ProgressDialog dialog) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Leave the quit for the main loop and stop the batch.
            PostQuitMessage(static_cast<int>(msg.wParam));
            if (ProgressState* state = StateOf(dialog)) state->cancelled = true;
            return true;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return ProgressCancelled(dialog);
}

void CloseProgressDialog(HWND owner, ProgressDialog dialog) {
    if (owner) {
        EnableWindow(owner, TRUE);
        SetFocus(owner);
    }
    if (!dialog) return;
    ProgressState* state = StateOf(dialog);
    SetWindowLongPtrW(dialog, DWLP_USER, 0);
    delete state;
    DestroyWindow(dialog);
}

bool TransformProgress(void* user, int pass, int percent) {
    auto dialog = static_cast<ProgressDialog>(user);
    ProgressState* state = StateOf(dialog);
    if (!state) return true;
    int value = TransformPercent(pass, percent);
    if (value != state->second_bar_value) {
        state->second_bar_value = value;
        state->second_bar_shown = false;
        if (g_observer) g_observer(g_observer_user, dialog, kProgressSecondBarId, value);
    }
    // The bar is drawn and the queue drained together, at most every 25 ms.
    ULONGLONG now = GetTickCount64();
    if (now - state->last_transform_pump >= kTransformPumpInterval) {
        state->last_transform_pump = now;
        if (!state->second_bar_shown)
            SendDlgItemMessageW(dialog, kProgressSecondBarId, PBM_SETPOS,
                                static_cast<WPARAM>(value), 0);
        state->second_bar_shown = true;
        if (PumpMessages(dialog)) return false;
    }
    return !state->cancelled;
}

void SetProgressObserver(ProgressObserver observer, void* user) {
    g_observer = observer;
    g_observer_user = user;
}
