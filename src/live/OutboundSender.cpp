/*
 * Delivers the owner's touches to friends and reports which inbox events were seen. Each of the
 * three touch methods wraps its API call in a closure, and one shared path resolves the slot to a
 * friend, makes the id and starts a detached task that posts and retries. The caller gets no
 * result: success is only logged, while a touch that is given up calls the rollback with its slot.
 * Seen reports go out in chunks on a separate path, with neither retry nor rollback.
 */
#include "live/OutboundSender.h"

#include "live/IdentityMap.h"
#include "live/RetryRules.h"

#include <algorithm>

namespace vidar {

std::shared_ptr<OutboundSender> OutboundSender::create(std::shared_ptr<ApiClient> api,
    std::shared_ptr<IdentityMap> identity, Rollback rollback, core::LogSink log)
{
    // The sender must be held by a shared_ptr, because sending and marking seen both call
    // shared_from_this().
    return std::shared_ptr<OutboundSender>(
        new OutboundSender(std::move(api), std::move(identity), std::move(rollback), std::move(log)));
}

OutboundSender::OutboundSender(std::shared_ptr<ApiClient> api, std::shared_ptr<IdentityMap> identity,
    Rollback rollback, core::LogSink log)
    : m_api(std::move(api))
    , m_identity(std::move(identity))
    , m_rollback(std::move(rollback))
    , m_log(std::move(log))
{
}

void OutboundSender::sendReaction(std::int64_t slot, const std::string& emoji)
{
    // The closure captures the client and the emoji by value, since it is called again on each
    // retry, long after this method has returned.
    send(slot, "реакция " + emoji, [api = m_api, emoji](std::string id, std::string friendId) {
        return api->postReaction(std::move(friendId), std::move(id), emoji);
    });
}

void OutboundSender::sendGesture(std::int64_t slot, PingGesture gesture)
{
    const std::string raw(gesture.rawValue());
    send(slot, "жест " + raw, [api = m_api, raw](std::string id, std::string friendId) {
        return api->postGesture(std::move(friendId), std::move(id), raw);
    });
}

void OutboundSender::sendBubble(std::int64_t slot, const std::string& text)
{
    send(slot, "реплика", [api = m_api, text](std::string id, std::string friendId) {
        return api->postBubble(std::move(friendId), std::move(id), text);
    });
}

void OutboundSender::rollback(std::int64_t slot) const
{
    if (m_rollback)
        m_rollback(slot);
}

void OutboundSender::send(std::int64_t slot, std::string label, Post post)
{
    // The slot is resolved once, before the first try, so retries keep going to the same friend
    // even if the slot map changes meanwhile. Without a friend the rollback runs synchronously,
    // before the caller's send returns.
    const auto friendUuid = m_identity->uuid(slot);
    if (!friendUuid) {
        m_log("[live] отправка " + label + ": нет UUID для слота " + std::to_string(slot) + " — откат");
        rollback(slot);
        return;
    }
    // Made once per touch: the retry carries the same id, so a try whose answer was lost is not doubled.
    std::string id = IdempotencyKeys::make();
    attempt(shared_from_this(), std::move(id), core::lowercaseString(*friendUuid), slot, std::move(label),
        std::move(post))
        .detach();
}

// Makes at most 1 + kRetries posts; every exit except success rolls back exactly once. Holding
// `self` by value keeps the sender alive while the detached task is suspended.
core::Task<void> OutboundSender::attempt(std::shared_ptr<OutboundSender> self, std::string id,
    std::string friendId, std::int64_t slot, std::string label, Post post)
{
    int retriesLeft = kRetries;
    while (true) {
        // Both ids are passed as copies, so they are still intact for the next round.
        auto tried = post(id, friendId);
        auto result = co_await std::move(tried);
        if (result) {
            self->m_log("[live] отправлено " + label + " → slot=" + std::to_string(slot)
                + " seq=" + std::to_string(result->seq));
            co_return;
        }
        // An error that carries no server answer counts as a network failure and is retried at
        // once, without a wait.
        const ApiError* error = result.error().apiError();
        if (!error) {
            if (retriesLeft > 0) {
                --retriesLeft;
                continue;
            }
            self->m_log("[live] " + label + ": сетевой сбой, ретраи исчерпаны — откат");
            self->rollback(slot);
            co_return;
        }
        // A final refusal ends the loop even with retries left.
        if (!RetryRules::isRetryable(result.error())) {
            self->m_log("[live] " + label + " отклонено (" + error->code + ") — откат оптимистичного следа");
            self->rollback(slot);
            co_return;
        }
        // Checked before the wait, so the last failure rolls back at once instead of sleeping for
        // a retry that won't come.
        if (retriesLeft == 0) {
            self->m_log(
                "[live] " + label + ": " + error->code + " — ретраи исчерпаны, откат (не доставлено)");
            self->rollback(slot);
            co_return;
        }
        // Without a wait of at least one second the retry follows immediately.
        if (auto wait = RetryRules::rateLimitWait(*error); wait && *wait >= 1) {
            self->m_log(
                "[live] 429 на " + label + " — back-off " + std::to_string(*wait) + "c, ретрай тем же id");
            co_await core::sleepFor(static_cast<double>(*wait));
        }
        --retriesLeft;
    }
}

void OutboundSender::markSeen(const std::vector<core::Uuid>& eventIds)
{
    if (eventIds.empty())
        return;
    std::vector<std::string> ids;
    ids.reserve(eventIds.size());
    for (const auto& id : eventIds)
        ids.push_back(core::lowercaseString(id));
    sendSeen(shared_from_this(), std::move(ids)).detach();
}

core::Task<void> OutboundSender::sendSeen(std::shared_ptr<OutboundSender> self, std::vector<std::string> ids)
{
    // Chunks go one after another: 2 * kSeenChunk + 1 ids make three requests, the last with one
    // id. A failed chunk is logged and the loop goes on to the next.
    for (std::size_t start = 0; start < ids.size(); start += kSeenChunk) {
        const auto end = std::min(ids.size(), start + kSeenChunk);
        std::vector<std::string> chunk(
            ids.begin() + static_cast<std::ptrdiff_t>(start), ids.begin() + static_cast<std::ptrdiff_t>(end));
        auto result = co_await self->m_api->markInboxSeen(std::move(chunk));
        if (result)
            self->m_log("[live] seen отправлен: " + std::to_string(result->seen.size()) + " (неизвестных "
                + std::to_string(result->unknownIds.size()) + ")");
        else
            self->m_log("[live] POST /inbox/seen: " + result.error().description());
    }
}

} // namespace vidar
