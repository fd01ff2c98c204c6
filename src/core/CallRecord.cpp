/*
 * Counts recorded call lines by scanning them all, and formats numbers for such lines.
 */
#include "core/CallRecord.h"

#include <algorithm>
#include <cstdio>

namespace core {

size_t CallRecord::count(std::string_view line) const
{
    return static_cast<size_t>(std::count(m_lines.begin(), m_lines.end(), line));
}

size_t CallRecord::countPrefix(std::string_view prefix) const
{
    return static_cast<size_t>(std::count_if(
        m_lines.begin(), m_lines.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
}

std::string CallRecord::number(double value)
{
    char buffer[32];
    // Six significant digits at most: 10.50 gives "10.5", 1234567 gives "1.23457e+06".
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

} // namespace core
