/*
 * Carries the owner's edits to the server through five channels that differ only in value type and
 * request. profileChanged parks a snapshot, and flush splits it into each channel's wanted value;
 * appearanceChanged skips the debounce. A shared pump starts a request when the wanted value
 * differs from the acknowledged one, and run either records the acknowledgement and pumps again or
 * leaves the channel to retryLater. seed has to come before the first edit, or unchanged values
 * are sent too, since an unset acknowledged value differs from every wanted one.
 */
#include "live/OwnerSync.h"

#include "core/Unicode.h"
#include "live/BackendMapping.h"
#include "live/RetryRules.h"
#include "model/TextClamp.h"

#include <algorithm>
#include <cmath>

namespace vidar {

namespace {

constexpr int kNameLimit = 40;
constexpr int kTaglineLimit = 160;
constexpr int kStatusLimit = 60;
constexpr std::size_t kTagLength = 24;
constexpr std::size_t kTagCount = 6;

// Blank text becomes none, so a field of spaces compares equal to a missing one and causes no
// request. Trimming comes before the cut, so leading blanks use up none of the limit.
std::optional<std::string> trimmedClamped(const std::optional<std::string>& text, int limit)
{
    if (!text)
        return std::nullopt;
    auto trimmed = core::trimWhitespaceAndNewlines(*text);
    if (trimmed.empty())
        return std::nullopt;
    return TextClamp::toScalars(trimmed, limit);
}

} // namespace

std::shared_ptr<OwnerSync> OwnerSync::create(
    std::shared_ptr<ApiClient> api, double debounceDelay, core::LogSink log)
{
    return std::shared_ptr<OwnerSync>(new OwnerSync(std::move(api), debounceDelay, std::move(log)));
}

// The callback holds a bare this because weak_from_this() is still empty during construction. It
// relies on the debouncer, a member, not calling back once it has been destroyed.
OwnerSync::OwnerSync(std::shared_ptr<ApiClient> api, double debounceDelay, core::LogSink log)
    : m_api(std::move(api))
    , m_log(std::move(log))
    , m_debounce(debounceDelay, [this] { flush(); })
{
}

OwnerSync::IdSnap OwnerSync::identityOf(const OwnerProfileData& profile)
{
    return IdSnap {
        .name = trimmedClamped(profile.name, kNameLimit),
        .tagline = trimmedClamped(profile.tagline, kTaglineLimit),
        .status = trimmedClamped(profile.status, kStatusLimit),
        .tags = clampTags(profile.tags),
        .dnd = profile.dnd,
    };
}

std::vector<std::string> OwnerSync::clampTags(const std::vector<std::string>& tags)
{
    std::vector<std::string> kept;
    for (const auto& tag : tags) {
        auto cut = core::graphemePrefix(core::trimWhitespaceAndNewlines(tag), kTagLength);
        if (cut.empty())
            continue;
        kept.push_back(std::move(cut));
        // Counted after the push, so blank tags take no place: of eight tags with a blank first
        // one, the second to the seventh are kept. Duplicates are kept as well.
        if (kept.size() == kTagCount)
            break;
    }
    return kept;
}

std::optional<std::string> OwnerSync::normalizedHandle(const std::optional<std::string>& handle)
{
    if (!handle)
        return std::nullopt;
    const auto first = handle->find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    // A non-blank character was found above, so this search succeeds too. For " \t@Bob " first is
    // 2 and last is 5, which passes on the four characters "@Bob".
    const auto last = handle->find_last_not_of(" \t");
    auto normalized = ApiClient::normalizedHandle(std::string_view(*handle).substr(first, last - first + 1));
    if (normalized.empty())
        return std::nullopt;
    return normalized;
}

// Two to the power of the failure count, capped: 4 failures give 16 s, 5 would give 32 s and so
// give 30 s. A count below 1 is treated as 1.
double OwnerSync::retryDelay(int failures)
{
    return std::min(std::ldexp(1.0, std::clamp(failures, 1, 20)), kMaxRetryDelay);
}

// Uses the same conversions as flush and appearanceChanged; otherwise a value that differs only in
// form, such as an untrimmed name, would look like an edit and be sent.
void OwnerSync::seed(const OwnerProfileData& stored, const std::optional<OwnerNowStatus>& serverNowStatus,
    const std::optional<std::string>& serverHandle)
{
    m_identity.last = identityOf(stored);
    m_settings.last = BackendMapping::settingsForWire(stored);
    m_appearance.last = BackendMapping::toWire(stored.appearance);
    m_handle.last = normalizedHandle(serverHandle);
    // No status on the server is stored as a set value with none inside, which is not the same as
    // a channel that was never seeded.
    m_now.last = serverNowStatus;
}

void OwnerSync::profileChanged(const OwnerProfileData& profile)
{
    // Each snapshot is a whole profile and replaces the waiting one, so a burst of edits leaves
    // only the newest for flush.
    m_pending = profile;
    m_debounce.schedule();
}

void OwnerSync::appearanceChanged(const OwnerAppearance& appearance)
{
    auto wire = BackendMapping::toWire(appearance);
    if (m_appearance.last == wire)
        return;
    m_appearance.want = std::move(wire);
    pumpAppearance();
}

void OwnerSync::flush()
{
    if (!m_pending)
        return;
    const auto profile = *std::exchange(m_pending, std::nullopt);
    m_identity.want = identityOf(profile);
    pumpIdentity();
    m_settings.want = BackendMapping::settingsForWire(profile);
    pumpSettings();
    // A removed handle is never sent: the server keeps the one it has.
    if (auto handle = normalizedHandle(profile.handle)) {
        m_handle.want = std::move(*handle);
        pumpHandle();
    }
    m_now.want = profile.nowStatus;
    pumpNow();
}

// An edit still waiting in the debouncer does not count, nor does a value the server refused,
// because a refusal leaves no retry behind.
bool OwnerSync::isBusy() const
{
    auto busy = [](const auto& channel) { return channel.inFlight || channel.retry != nullptr; };
    return busy(m_identity) || busy(m_settings) || busy(m_appearance) || busy(m_handle) || busy(m_now);
}

// Like the four pumps after it, ties one channel to its request and passes itself along, so that
// run and retryLater can start the same channel again.
void OwnerSync::pumpIdentity()
{
    pump(&OwnerSync::m_identity, &OwnerSync::sendIdentity, &OwnerSync::pumpIdentity);
}

void OwnerSync::pumpSettings()
{
    pump(&OwnerSync::m_settings, &OwnerSync::sendSettings, &OwnerSync::pumpSettings);
}

void OwnerSync::pumpAppearance()
{
    pump(&OwnerSync::m_appearance, &OwnerSync::sendAppearance, &OwnerSync::pumpAppearance);
}

void OwnerSync::pumpNow()
{
    pump(&OwnerSync::m_now, &OwnerSync::sendNow, &OwnerSync::pumpNow);
}

void OwnerSync::pumpHandle()
{
    pump(&OwnerSync::m_handle, &OwnerSync::sendHandle, &OwnerSync::pumpHandle);
}

// The channel travels as a member pointer, not a reference, because run outlives this call and may
// look the channel up only after it has locked the owner.
template <typename T> void OwnerSync::pump(Channel<T> OwnerSync::*member, Request<T> request, Pump again)
{
    auto& channel = this->*member;
    // A running request pumps again when it ends.
    if (channel.inFlight || !channel.want || channel.last == channel.want)
        return;
    channel.inFlight = true;
    // A new edit does not wait out the back-off of an older failure. The failure count stays, so
    // if this request fails too the next wait is longer.
    if (channel.retry) {
        channel.retry->cancel();
        channel.retry = nullptr;
    }
    // A copy, because the wanted value may change while the request runs. If A is being sent and
    // B, then C arrive, A is recorded as acknowledged and C goes next; B is never sent.
    T sent = *channel.want;
    run<T>(weak_from_this(), member, sent, request(m_api, sent), again).detach();
}

template <typename T>
core::Task<void> OwnerSync::run(std::weak_ptr<OwnerSync> weak, Channel<T> OwnerSync::*member, T sent,
    core::Task<Outcome> request, Pump again)
{
    auto outcome = co_await std::move(request);
    // Locked only after the answer, so a running request does not keep the owner alive. With the
    // owner gone the outcome is dropped, log line included.
    auto self = weak.lock();
    if (!self)
        co_return;
    auto& channel = (*self).*member;
    // Cleared on success and failure alike, and before pumping again: pump returns at once while
    // the flag is set.
    channel.inFlight = false;
    self->m_log(outcome.line);
    if (!outcome.result) {
        self->retryLater(channel, outcome.result.error(), again);
        co_return;
    }
    channel.last = std::move(sent);
    channel.failures = 0;
    ((*self).*again)();
}

template <typename T> void OwnerSync::retryLater(Channel<T>& channel, const VidarNetError& error, Pump again)
{
    // After a refusal the wanted value still differs from the acknowledged one, so the next pump
    // of this channel sends it again, even if the edit that caused the pump touched another field.
    if (!RetryRules::isRetryable(error))
        return;
    ++channel.failures;
    double wait = retryDelay(channel.failures);
    if (const ApiError* api = error.apiError()) {
        // A rate limit can only lengthen the wait: after a third failure (8 s) a limit of 20 s
        // gives 20, one of 5 s leaves 8.
        if (auto limited = RetryRules::rateLimitWait(*api))
            wait = std::max(wait, static_cast<double>(*limited));
    }
    std::weak_ptr<OwnerSync> weak = weak_from_this();
    // The channel is a member of this object, so the captured reference may be used only after the
    // lock succeeds.
    channel.retry = core::MainQueue::main().asyncAfter(wait, [weak, again, &channel] {
        auto self = weak.lock();
        if (!self)
            return;
        // Cleared before pumping, so that pump does not cancel the work item it is running in.
        channel.retry = nullptr;
        ((*self).*again)();
    });
}

// Drops the answer's body and keeps only success or the error, so that run can treat requests with
// different answer types alike.
template <typename R>
OwnerSync::Outcome OwnerSync::outcomeOf(
    const NetResult<R>& result, std::string done, std::string failedPrefix)
{
    if (!result)
        return { std::unexpected(result.error()), failedPrefix + result.error().description() };
    return { {}, std::move(done) };
}

core::Task<OwnerSync::Outcome> OwnerSync::sendIdentity(std::shared_ptr<ApiClient> api, IdSnap snap)
{
    // Nulls clear on the server what the owner cleared here.
    WireIdentityPatch patch {
        .name = snap.name,
        .tagline = snap.tagline,
        .status = snap.status,
        .tags = snap.tags,
        .dnd = snap.dnd,
        .explicitNulls = true,
    };
    auto result = co_await api->patchIdentity(std::move(patch));
    co_return outcomeOf(result, "[live] профиль → PATCH /me", "[live] PATCH /me: ");
}

core::Task<OwnerSync::Outcome> OwnerSync::sendSettings(std::shared_ptr<ApiClient> api, WireSettings settings)
{
    auto result = co_await api->patchSettings(std::move(settings));
    co_return outcomeOf(result, "[live] настройки → PATCH /me/settings", "[live] PATCH /me/settings: ");
}

core::Task<OwnerSync::Outcome> OwnerSync::sendAppearance(std::shared_ptr<ApiClient> api, WireAppearance look)
{
    auto result = co_await api->putAppearance(std::move(look));
    co_return outcomeOf(result, "[live] облик → PUT /me/appearance", "[live] PUT /me/appearance: ");
}

core::Task<OwnerSync::Outcome> OwnerSync::sendNow(
    std::shared_ptr<ApiClient> api, std::optional<OwnerNowStatus> status)
{
    NetResult<WireNowOut> result;
    // None is a wanted value here, not a missing one: it removes the status on the server.
    if (status) {
        auto wire = BackendMapping::toWire(*status);
        result = co_await api->putNow(std::move(wire));
    } else {
        result = co_await api->deleteNow();
    }
    co_return outcomeOf(result,
        status ? "[live] статус → PUT /me/now" : "[live] статус снят → DELETE /me/now", "[live] /me/now: ");
}

core::Task<OwnerSync::Outcome> OwnerSync::sendHandle(std::shared_ptr<ApiClient> api, std::string handle)
{
    // The claim fails as a whole when either step fails.
    const std::string failed = "[live] клейм @" + handle + ": ";
    auto reserved = co_await api->reserveHandle(handle);
    // The empty success line is never used, as this branch holds an error. A retry after a failed
    // commit starts over with the reservation.
    if (!reserved)
        co_return outcomeOf(reserved, {}, failed);
    auto committed = co_await api->commitHandle(handle);
    co_return outcomeOf(committed, "[live] @ник → " + handle, failed);
}

} // namespace vidar
