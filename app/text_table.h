// The numbered texts of vistarium, English and Slovenian (portable).
#pragma once

#include <cstddef>

#include "base/texts.h"

extern const TextEntry kVistariumTexts[];
extern const size_t kVistariumTextCount;

// Makes vistarium's table the one that LoadText reads.
inline void UseVistariumTexts() {
    SetTextTable(kVistariumTexts, kVistariumTextCount);
}
