#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// Runs every test as GoogleTest's own main does, then names each failure once more with the first lines
// of what it said: a long run's output is often read from its end only (CI keeps the head and the tail of
// it), and there the failures' own words would otherwise be missing.

namespace {

constexpr size_t kLinesPerFailure = 12;
constexpr size_t kFailuresRecalled = 8;

class FailureRecap final : public ::testing::EmptyTestEventListener {
public:
    // GoogleTest holds its lock while it reports a result, so the test's name is kept when it starts.
    void OnTestStart(const ::testing::TestInfo& test) override
    {
        m_test = std::string(test.test_suite_name()) + "." + test.name();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { m_test = "(between tests)"; }

    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (!result.failed())
            return;
        ++m_count;
        if (m_failures.size() == kFailuresRecalled)
            return;
        std::ostringstream said;
        said << m_test << " at " << (result.file_name() ? result.file_name() : "?") << ":"
             << result.line_number();
        std::istringstream message(result.message());
        size_t lines = 0;
        for (std::string line; std::getline(message, line);) {
            if (lines++ == kLinesPerFailure) {
                said << "\n    …";
                break;
            }
            said << "\n    " << line;
        }
        m_failures.push_back(said.str());
    }

    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        if (m_count == 0)
            return;
        std::cout << "\nWhat failed, once more (" << m_count << " failed check" << (m_count == 1 ? "" : "s")
                  << "):\n";
        for (const auto& failure : m_failures)
            std::cout << "  " << failure << "\n";
        if (m_count > m_failures.size())
            std::cout << "  and " << m_count - m_failures.size() << " more, above.\n";
        std::cout << std::flush;
    }

private:
    std::string m_test { "(before any test)" };
    size_t m_count { 0 };
    std::vector<std::string> m_failures;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailureRecap);
    return RUN_ALL_TESTS();
}
