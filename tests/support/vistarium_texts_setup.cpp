// Gives the test programs of vistarium its text table before any test runs,
// as the program and the command line do at start-up.
#include "app/text_table.h"

namespace {

const bool g_texts_installed = (UseVistariumTexts(), true);

}  // namespace
