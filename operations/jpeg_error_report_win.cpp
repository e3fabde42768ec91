// The standard report of a JpegFile's error code (Win32 user interface).
#include "operations/jpeg_error_report_win.h"

#include "platform/message_box_win.h"
#include "base/text_ids.h"
#include "base/texts.h"
#include "codec/jpeg_file.h"

void ReportJpegError(HINSTANCE instance, HWND owner, int code) {
    int number = ErrorTextNumber(code);
    if (number == 0) return;
    AppMessageBox(instance, owner, LoadText(number), LoadText(kTextError), MB_OK | MB_ICONERROR);
}
