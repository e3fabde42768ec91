/*
 * Flattens a file's information rows into lines of parameter, tab and value, then appends the
 * read's error code.
 */
#include "support/info_rows_text.h"

#include "base/texts.h"
#include "metadata/info_rows.h"

std::string InfoRowsText(const std::string& path) {
    int error = -1;
    std::string text;
    for (const InfoRow& row : BuildInfoRows(path.c_str(), true, true, kEnglish, &error))
        text += row.parameter + "\t" + row.value + "\n";
    return text + "error " + std::to_string(error);
}
