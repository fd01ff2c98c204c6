#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kit {

// The desktop's general clipboard, plain text only. Main thread only.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    virtual void clearContents() = 0;
    // Replaces the contents with UTF-8 text.
    virtual void setString(std::string_view text) = 0;
    // The clipboard's text, whoever put it there; none when it holds no text.
    virtual std::optional<std::string> string() const = 0;
};

} // namespace kit
