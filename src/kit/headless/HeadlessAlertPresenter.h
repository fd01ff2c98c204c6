#pragma once

#include "kit/services/AlertPresenter.h"

#include <deque>

namespace kit {

// Alerts a test answers in advance: each runModal() records the alert and takes the next answer
// (none, as if closed, when no answer is left). Main thread only.
class HeadlessAlertPresenter final : public AlertPresenter {
public:
    std::optional<size_t> runModal(const Alert& alert) override
    {
        m_shown.push_back(alert);
        if (m_answers.empty())
            return std::nullopt;
        const auto answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    void answerNext(std::optional<size_t> button) { m_answers.push_back(button); }
    const std::vector<Alert>& shown() const { return m_shown; }

private:
    std::deque<std::optional<size_t>> m_answers;
    std::vector<Alert> m_shown;
};

} // namespace kit
