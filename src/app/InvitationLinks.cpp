#include "app/InvitationLinks.h"

#include "core/PercentEncoding.h"
#include "panels/InviteLinkText.h"

#include <algorithm>
#include <cstdio>

namespace vidar {

namespace {

// One byte as "\xNN" when it would break the log line or fool a terminal.
std::string escapedControls(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

InvitationLinks::InvitationLinks(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

void InvitationLinks::handleURL(const std::string& url)
{
    const auto code = InviteLinkText::code(url);
    if (!code)
        return;
    m_dependencies.log(linkLine(url, *code));
    applyInviteCode(*code);
}

void InvitationLinks::applyInviteCode(const std::string& code)
{
    if (!InviteLinkText::isCode(code))
        return;
    m_pendingInviteCode = code;
    previewIfReady();
}

void InvitationLinks::flushPendingInvite()
{
    previewIfReady();
}

bool InvitationLinks::rememberInviteCode(const std::string& code)
{
    if (!InviteLinkText::isCode(code))
        return false;
    m_pendingInviteCode = code;
    previewIfReady();
    return true;
}

void InvitationLinks::previewIfReady()
{
    if (!m_liveReady || !m_pendingInviteCode || !m_dependencies.hasLive || !m_dependencies.hasLive())
        return;
    const std::string code = *m_pendingInviteCode;
    m_pendingInviteCode.reset();
    if (m_dependencies.preview)
        m_dependencies.preview(code);
}

std::string InvitationLinks::linkLine(const std::string& url, const std::string& code)
{
    // The link is cut where its parts end ("/", "?", "#", "&"); a part that holds the code, as written
    // or percent-encoded, is masked whole.
    std::string masked;
    size_t start = 0;
    while (start <= url.size()) {
        const size_t end = std::min(url.find_first_of("/?#&", start), url.size());
        const std::string part = url.substr(start, end - start);
        masked += !code.empty() && core::percentDecoded(part).find(code) != std::string::npos ? "***" : part;
        if (end == url.size())
            break;
        masked.push_back(url[end]);
        start = end + 1;
    }
    return "[invite] ссылка: " + escapedControls(masked);
}

} // namespace vidar
