// The moment the date tokens of a rename pattern stand for: the photo's date
// taken, or its last-write time in local time when it has none (portable engine).
#pragma once

#include "rules/rename_plan.h"

// False when the file has no date taken; *date then holds its last-write
// time in local time (all zeros when even that cannot be read).
bool DateForPattern(const char* path, PatternDate* date);
