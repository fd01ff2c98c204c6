#pragma once

#include "core/LogSink.h"
#include "core/Task.h"
#include "core/Uuid.h"
#include "model/PingGesture.h"
#include "net/ApiClient.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vidar {

class IdentityMap;

// Delivers the owner's touches to a shelf friend (an emoji reaction, a hand gesture, a short text bubble),
// which the shelf has already drawn as an optimistic trace on the friend's card, each with one REST call.
// Every touch gets an idempotency id that its retry carries again, so the server applies it once however
// often it arrives. A transient failure is tried once more (a rate limit after the wait the server asks
// for, 5 s without a hint, at most 30 s); when the touch cannot be delivered its trace is rolled back. Also
// reports the inbox events the owner has seen, in chunks of 200.
//
// Owned by the live adapter, one per live transport; no state of its own beyond what it is built with.
// Main thread only; every touch and every seen report is a task of its own that keeps the sender alive
// until it ends. Touches are neither queued behind one another nor merged.
class OutboundSender final : public std::enable_shared_from_this<OutboundSender> {
public:
    static constexpr int kRetries = 1;
    static constexpr std::size_t kSeenChunk = 200;

    // Undoes the optimistic trace of a touch that failed, by slot.
    using Rollback = std::function<void(std::int64_t slot)>;

    static std::shared_ptr<OutboundSender> create(std::shared_ptr<ApiClient> api,
        std::shared_ptr<IdentityMap> identity, Rollback rollback,
        core::LogSink log = core::LogSink::standardOutput());

    void sendReaction(std::int64_t slot, const std::string& emoji);
    void sendGesture(std::int64_t slot, PingGesture);
    // The text goes unchanged and is never logged.
    void sendBubble(std::int64_t slot, const std::string& text);
    // Chunks of at most 200 ids, one after another; a chunk that fails is logged and dropped.
    void markSeen(const std::vector<core::Uuid>& eventIds);

private:
    // Posts a touch with (idempotency id, friend id).
    using Post = std::function<core::Task<NetResult<WireTouchOut>>(std::string id, std::string friendId)>;

    OutboundSender(std::shared_ptr<ApiClient> api, std::shared_ptr<IdentityMap> identity, Rollback rollback,
        core::LogSink log);

    void send(std::int64_t slot, std::string label, Post post);
    static core::Task<void> attempt(std::shared_ptr<OutboundSender>, std::string id, std::string friendId,
        std::int64_t slot, std::string label, Post post);
    static core::Task<void> sendSeen(std::shared_ptr<OutboundSender>, std::vector<std::string> ids);
    void rollback(std::int64_t slot) const;

    std::shared_ptr<ApiClient> m_api;
    std::shared_ptr<IdentityMap> m_identity;
    Rollback m_rollback;
    core::LogSink m_log;
};

} // namespace vidar
