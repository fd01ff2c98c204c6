/*
 * Creates uniquely named temporary directories and deletes them when the owning object goes.
 */
#include "support/TestOutput.h"

#include <cstdlib>
#include <filesystem>

namespace test {

std::filesystem::path makeTempDir(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the final name over the X's, so it needs a writable string.
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern;
}

TempDir::TempDir(const std::string& prefix)
    : m_path(makeTempDir(prefix))
{
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace test
