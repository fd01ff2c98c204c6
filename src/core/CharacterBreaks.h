#pragma once

#include <unicode/brkiter.h>

namespace core {

// One character (grapheme cluster) break iterator per thread: creating one loads ICU's rules, far
// too slow to do per call or per keystroke. Null when ICU's data cannot be loaded; callers then fall
// back to Unicode scalars.
icu::BreakIterator* characterBreaks();

} // namespace core
