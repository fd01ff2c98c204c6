#pragma once

#include "core/LogSink.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vidar {

// Invitation codes on their way to the live shelf: from a link opened from outside or typed in the
// first-run window, kept until the live side is ready and then previewed once. Every code is checked
// against the code alphabet and length before it is kept; a newer code replaces an older one. In the
// mock mode a code is kept and never shown. Main thread only.
class InvitationLinks final {
public:
    struct Dependencies {
        core::LogSink log;
        // Whether a live adapter exists to preview codes.
        std::function<bool()> hasLive;
        // Asks the live side to fetch the invitation and show its join card.
        std::function<void(const std::string& code)> preview;
    };
    explicit InvitationLinks(Dependencies);

    // An opened link: a link with a code prints its line and applies the code; anything else is
    // ignored without a word.
    void handleURL(const std::string& url);
    // Keeps the code, and previews it at once when the live side is ready.
    void applyInviteCode(const std::string& code);
    // Previews a kept code once the live side is ready.
    void flushPendingInvite();
    // A code typed in the first-run window; false (and nothing kept) when it is no code.
    bool rememberInviteCode(const std::string& code);

    // The live side reported ready (or the shelf was revealed); never cleared.
    void setLiveReady() { m_liveReady = true; }
    bool liveReady() const { return m_liveReady; }
    const std::optional<std::string>& pendingInviteCode() const { return m_pendingInviteCode; }

    // "[invite] ссылка: " and the link as received, every part of it that carries the code masked (as
    // written or percent-encoded), cut to kShownLinkBytes with its length after it, and its control
    // characters and bytes that are not UTF-8 escaped.
    static std::string linkLine(const std::string& url, const std::string& code);
    static constexpr size_t kShownLinkBytes = 200;

    // The links given on the command line that can be handed on: one that is not UTF-8 can be neither
    // read as a link nor passed to the running instance, so it is dropped with one line on `log`.
    static std::vector<std::string> readableLinks(
        const std::vector<std::string>& links, const core::LogSink& log);

private:
    void previewIfReady();

    Dependencies m_dependencies;
    std::optional<std::string> m_pendingInviteCode;
    bool m_liveReady { false };
};

} // namespace vidar
