// The loop of the list export over its target files (portable engine).
#include "metadata/export_list.h"

#include "base/checked_writer.h"
#include "base/safe_write.h"
#include "base/texts.h"
#include "metadata/export_writer.h"
#include "codec/jpeg_file.h"
#include "metadata/exif_parser.h"

ExportOptions ExportOptionsOfFileType(int index) {
    ExportOptions options = kExportDefaults;
    options.utf8 = index >= 4 && index <= 9;
    if (index == 5) options.separator = ';';
    return options;
}

bool ExportList(const char* output_path, const char* const* paths, int32_t count, bool with_exif,
                ExportProgress progress, void* progress_user, const ExportOptions& options) {
    // The export goes to a new file beside the target, which takes the
    // target's place only when every byte of it is written: a full disk
    // leaves no cut-short file and keeps an older export of that name. The
    // writers put CR LF themselves and leave the cells' own bytes as they are.
    DurableReplace replace;
    if (!BeginWholeFileReplace(&replace, output_path)) return false;
    ExportFormat format = ExportFormatOfPath(output_path);
    CodePage code_page = options.utf8 || ExportFormatIsUtf8Only(format)
                             ? kUtf8
                             : CodePageOfLanguage(LanguageOffset());
    ExportSink sink = {&replace.writer, {}, false};
    WriteExportHead(&sink, format, code_page);

    // The JSON export is read by scripts: its values are what the window
    // shows. The other forms keep the original texts.
    ExifTexts texts =
        options.readable && format == kExportJson ? ExifTexts::Readable : ExifTexts::Original;
    ExportTable table;
    StartExportTable(&table, code_page);
    for (int32_t i = 0; i < count; ++i) {
        if (progress && !progress(progress_user, i, count, paths[i])) break;
        if (!paths[i]) continue;
        JpegFile* file = CreateJpegFile();
        if (!file) continue;
        // A failed read exports what was filled, from the same whole walk as
        // the information rows.
        ReadJpegInfo(file, paths[i], with_exif, texts);
        AddExportImage(&table, paths[i], file);
        DestroyJpegFile(file);
    }

    WriteExportTable(&sink, format, table, options.separator);
    WriteExportTail(&sink, format);
    if (!FlushExportSink(&sink)) {
        AbandonDurableReplace(&replace);
        return false;
    }
    return CommitDurableReplace(&replace, nullptr, nullptr);
}
