#pragma once

#include "core/CallRecord.h"
#include "kit/View.h"
#include "model/HeadPresets.h"
#include "model/OwnerAppearance.h"
#include "rig/Tickable.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vidar {

class TickLoop;

// The first-run flow: the sign-in form, the look, the name and handle, a first status and an
// invitation. Until its content is built it is the least version the shell needs: an empty view that
// records every call it receives and finishes when asked to go past its last step. Main thread only.
class OnboardingView final : public kit::View, public Tickable {
public:
    static std::shared_ptr<OnboardingView> create();

    // What the owner chose by the end of the flow.
    struct Result {
        std::optional<std::string> name;
        // Begins with the at sign.
        std::optional<std::string> handle;
        OwnerAppearance appearance { OwnerAppearance::default_() };
        std::optional<HeadPresets::StartState> startState;
        bool addFriendBot { false };
        std::optional<std::string> inviteHandle;

        bool operator==(const Result&) const = default;
    };

    // The answer to a sign-in: a message under the form, an onboarded account, or on to the steps.
    struct AuthOutcome {
        enum class Kind { failed, done, proceed };
        Kind kind;
        std::string message {};

        static AuthOutcome failed(std::string message) { return { Kind::failed, std::move(message) }; }
        static AuthOutcome done() { return { Kind::done }; }
        static AuthOutcome proceed() { return { Kind::proceed }; }
        bool operator==(const AuthOutcome&) const = default;
    };

    void advance(double) override { }
    void registerIn(const std::shared_ptr<TickLoop>& clock);

    // Past the last step the flow finishes and hands `result` to onFinish; the stand-in has no steps.
    void goNext();
    void showLoginStep() { m_calls.add("showLoginStep()"); }
    void showIdentityStep() { m_calls.add("showIdentityStep()"); }
    void showInviteNotice(const std::string& text) { m_calls.add("showInviteNotice(" + text + ")"); }
    void showCreatedInvite(const std::string& url, const std::string& code);

    std::function<void(const Result&)> onFinish;
    std::function<void()> onInviteByLink;
    std::function<void(const std::string& code)> onJoinByCode;
    std::function<void()> onExistingUser;
    // Asynchronous: the outcome arrives through `done`, on the main thread.
    std::function<void(
        const std::string& email, const std::string& password, std::function<void(AuthOutcome)> done)>
        authenticate;

    // The choices the stand-in finishes with.
    Result result {};

    const core::CallRecord& calls() const { return m_calls; }

private:
    OnboardingView();

    core::CallRecord m_calls;
};

} // namespace vidar
