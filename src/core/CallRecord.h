#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The calls a component received, in order, one line each ("hide()", "show(at: 10 20)"). Kept by the
// least versions of components whose real behaviour arrives later, so that their callers can be
// tested against what they were asked to do. Main thread only.
class CallRecord {
public:
    void add(std::string line) { m_lines.push_back(std::move(line)); }
    const std::vector<std::string>& lines() const { return m_lines; }
    // How many lines are exactly `line`.
    size_t count(std::string_view line) const;
    // How many lines start with `prefix` (a call's name and its opening parenthesis).
    size_t countPrefix(std::string_view prefix) const;
    bool contains(std::string_view line) const { return count(line) > 0; }
    void clear() { m_lines.clear(); }

    // A number as the lines write it: the shortest form, no trailing zeros.
    static std::string number(double);

private:
    std::vector<std::string> m_lines;
};

} // namespace core
