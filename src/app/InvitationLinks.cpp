#include "app/InvitationLinks.h"

#include "core/PercentEncoding.h"
#include "core/Unicode.h"
#include "net/Url.h"
#include "panels/InviteLinkText.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace vidar {

namespace {

// The length of the well-formed UTF-8 character that starts at `at`; 0 when there is none.
size_t characterLength(std::string_view text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 0x80 ? 1
        : (lead & 0xE0) == 0xC0       ? 2
        : (lead & 0xF0) == 0xE0       ? 3
        : (lead & 0xF8) == 0xF0       ? 4
                                      : 0;
    if (length <= 1 || at + length > text.size())
        return length == 1 ? 1 : 0;
    return core::isValidUtf8(text.substr(at, length)) ? length : 0;
}

// Control characters and bytes that are not UTF-8 as "\xNN": they would break the log line, fool a
// terminal or make the line unreadable.
std::string escapedForLog(std::string_view text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const size_t length = characterLength(text, at);
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
            ++at;
            continue;
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

// At most `limit` bytes, never ending inside a well-formed character.
std::string_view cut(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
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

std::string InvitationLinks::linkLine(const std::string& link, const std::string& code)
{
    // A "user:password@" before the host is nobody's business in a log.
    const std::string url = redactUserinfo(link);
    // The link is cut where its parts end ("/", "?", "#", "&"); a part that holds the code, as written or
    // once its escapes are decoded, is masked whole. Both, because an escape may hide the code from
    // either reading: "%4ABCdef" holds "ABCdef" as written and "JBCdef" decoded.
    std::string masked;
    size_t start = 0;
    while (start <= url.size()) {
        const size_t end = std::min(url.find_first_of("/?#&", start), url.size());
        const std::string part = url.substr(start, end - start);
        const bool holdsCode = !code.empty()
            && (part.find(code) != std::string::npos
                || core::percentDecoded(part).find(code) != std::string::npos);
        masked += holdsCode ? "***" : part;
        if (end == url.size())
            break;
        masked.push_back(url[end]);
        start = end + 1;
    }
    // Masked before the cut, so that a cut can never leave part of the code unrecognised.
    std::string line = "[invite] ссылка: " + escapedForLog(cut(masked, kShownLinkBytes));
    if (masked.size() > kShownLinkBytes)
        line += "… (" + std::to_string(link.size()) + " байт)";
    return line;
}

std::vector<std::string> InvitationLinks::readableLinks(
    const std::vector<std::string>& links, const core::LogSink& log)
{
    std::vector<std::string> readable;
    for (const auto& link : links) {
        if (core::isValidUtf8(link))
            readable.push_back(link);
        else
            log("[invite] ссылка не читается: в ней байты не в UTF-8 (" + std::to_string(link.size())
                + " байт)");
    }
    return readable;
}

} // namespace vidar
