// The standard report of a JpegFile's error code (Win32 user interface).
#include "jpeg/jpeg_error_report_win.h"

#include "common/message_box_win.h"
#include "common/texts.h"
#include "jpeg/jpeg_file.h"

void ReportJpegError(HINSTANCE instance, HWND owner, int code) {
    int number = ErrorTextNumber(code);
    if (number == 0) return;
    AppMessageBox(instance, owner, LoadText(number), LoadText(650), MB_OK | MB_ICONERROR);
}
