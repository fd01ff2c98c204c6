#pragma once

#include "core/Debouncer.h"
#include "core/LogSink.h"
#include "core/MainQueue.h"
#include "core/Task.h"
#include "model/OwnerAppearance.h"
#include "model/OwnerNowStatus.h"
#include "model/OwnerProfileData.h"
#include "net/ApiClient.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vidar {

// Brings every change the owner makes to their own profile to the server without flooding it. Profile
// changes are collected for 0.4 s and then split into independent channels (identity, settings, now-status,
// handle); a saved appearance goes at once on a channel of its own. Each channel has at most one request in
// flight and sends only a value that differs from what the server last acknowledged; when its request ends
// it sends the newest value wanted meanwhile, skipping the ones superseded. A request that fails for a
// transient reason (no answer, 401, 408, 425, 429, 5xx) is tried again, 2, 4, 8, 16 and then every 30 s (a
// rate limit's own wait when longer), for as long as the wanted value still differs from the acknowledged
// one, so an owner's edit is never lost; a refusal of the value itself waits for the owner's next edit.
//
// Owned by the live adapter, one per live transport. Main thread only; its tasks and delayed work hold it
// weakly and do nothing once it is gone.
class OwnerSync final : public std::enable_shared_from_this<OwnerSync> {
public:
    // The identity channel's value, as the server keeps it.
    struct IdSnap {
        std::optional<std::string> name {};
        std::optional<std::string> tagline {};
        // The legacy free-text status.
        std::optional<std::string> status {};
        std::vector<std::string> tags {};
        bool dnd { false };
        bool operator==(const IdSnap&) const = default;
    };

    static constexpr double kDebounce = 0.4;
    static constexpr double kMaxRetryDelay = 30;

    static std::shared_ptr<OwnerSync> create(std::shared_ptr<ApiClient> api, double debounceDelay = kDebounce,
        core::LogSink log = core::LogSink::standardOutput());

    // What the server holds now, so that nothing unchanged is sent: the stored profile's identity, settings
    // and appearance, the server's now-status (none: the server has none) and the server's handle. Sends
    // nothing.
    void seed(const OwnerProfileData& stored, const std::optional<OwnerNowStatus>& serverNowStatus,
        const std::optional<std::string>& serverHandle);
    // The whole new profile; flushed 0.4 s after the last change. The appearance in it is not looked at.
    void profileChanged(const OwnerProfileData&);
    // A saved appearance; sent at once unless the server has it already.
    void appearanceChanged(const OwnerAppearance&);

    // Name, tagline and status trimmed (blank is none) and cut to 40, 160 and 60 Unicode scalars; the tags
    // per clampTags; do-not-disturb as it is.
    static IdSnap identityOf(const OwnerProfileData&);
    // Each tag trimmed and cut to 24 characters, empty ones dropped, the first six kept in order.
    static std::vector<std::string> clampTags(const std::vector<std::string>&);
    // Spaces and tabs trimmed, one leading "@" dropped, lower-cased; none when nothing is left.
    static std::optional<std::string> normalizedHandle(const std::optional<std::string>&);
    // The wait before the n-th try again of a channel (n from 1).
    static double retryDelay(int failures);

    // Whether any channel has a request in flight or a retry waiting.
    bool isBusy() const;

private:
    // What one request ended with, and its log line.
    struct Outcome {
        NetResult<void> result;
        std::string line;
    };

    template <typename T> struct Channel {
        std::optional<T> last;
        std::optional<T> want;
        bool inFlight { false };
        int failures { 0 };
        std::shared_ptr<core::WorkItem> retry;
    };
    template <typename T> using Request = core::Task<Outcome> (*)(std::shared_ptr<ApiClient>, T);
    using Pump = void (OwnerSync::*)();

    OwnerSync(std::shared_ptr<ApiClient> api, double debounceDelay, core::LogSink log);

    void flush();
    void pumpIdentity();
    void pumpSettings();
    void pumpAppearance();
    void pumpNow();
    void pumpHandle();
    template <typename T> void pump(Channel<T> OwnerSync::*channel, Request<T> request, Pump again);
    template <typename T>
    static core::Task<void> run(std::weak_ptr<OwnerSync>, Channel<T> OwnerSync::*channel, T sent,
        core::Task<Outcome> request, Pump again);
    template <typename T> void retryLater(Channel<T>&, const VidarNetError&, Pump again);

    template <typename R>
    static Outcome outcomeOf(const NetResult<R>&, std::string done, std::string failedPrefix);
    static core::Task<Outcome> sendIdentity(std::shared_ptr<ApiClient>, IdSnap);
    static core::Task<Outcome> sendSettings(std::shared_ptr<ApiClient>, WireSettings);
    static core::Task<Outcome> sendAppearance(std::shared_ptr<ApiClient>, WireAppearance);
    static core::Task<Outcome> sendNow(std::shared_ptr<ApiClient>, std::optional<OwnerNowStatus>);
    static core::Task<Outcome> sendHandle(std::shared_ptr<ApiClient>, std::string);

    std::shared_ptr<ApiClient> m_api;
    core::LogSink m_log;
    Channel<IdSnap> m_identity;
    Channel<WireSettings> m_settings;
    Channel<WireAppearance> m_appearance;
    Channel<std::string> m_handle;
    // Inside: none = the server has no status (or it is to be removed).
    Channel<std::optional<OwnerNowStatus>> m_now;
    std::optional<OwnerProfileData> m_pending;
    // Holds the delay the owner's edits wait for before they go out together.
    core::Debouncer m_debounce;
};

} // namespace vidar
