#pragma once

#include "kit/services/Pasteboard.h"

namespace kit {

// A clipboard in memory. Main thread only.
class HeadlessPasteboard final : public Pasteboard {
public:
    void clearContents() override { m_text.reset(); }
    void setString(std::string_view text) override { m_text = std::string(text); }
    std::optional<std::string> string() const override { return m_text; }

private:
    std::optional<std::string> m_text;
};

} // namespace kit
