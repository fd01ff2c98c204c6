#pragma once

#include "kit/services/Relauncher.h"

#include <optional>
#include <vector>

namespace kit {

// Records the environments a test's program would have been relaunched with; fails on demand.
class HeadlessRelauncher final : public Relauncher {
public:
    [[nodiscard]] std::expected<void, std::string> relaunch(const Environment& environment) override
    {
        m_relaunches.push_back(environment);
        if (m_error)
            return std::unexpected(*m_error);
        return {};
    }

    void setError(std::optional<std::string> error) { m_error = std::move(error); }
    const std::vector<Environment>& relaunches() const { return m_relaunches; }

private:
    std::optional<std::string> m_error;
    std::vector<Environment> m_relaunches;
};

} // namespace kit
