// The uninstaller's own table of numbered texts (portable engine).
#pragma once

#include <cstddef>

#include "base/texts.h"

// Sorted by number: English under N, Slovenian under N + 4096.
extern const TextEntry kRemoverTexts[];
extern const size_t kRemoverTextCount;

// Text numbers of the uninstaller.
constexpr int kTextRemovingRegistryKey = 450;
constexpr int kTextRemovingFile = 451;
constexpr int kTextRemovalComplete = 452;
constexpr int kTextErrorCaption = 650;
constexpr int kTextLogNotFound = 651;
constexpr int kTextPromptCaption = 800;
constexpr int kTextConfirmRemoval = 801;
