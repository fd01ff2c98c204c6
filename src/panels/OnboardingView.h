#pragma once

#include "core/Uuid.h"
#include "kit/Color.h"
#include "kit/View.h"
#include "model/HeadPresets.h"
#include "model/OwnerAppearance.h"
#include "model/OwnerNowStatus.h"
#include "panels/OnboardingButton.h"
#include "rig/Tickable.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit {
class Label;
class TextField;
} // namespace kit

namespace vidar {

class AppearanceEditorView;
class KawaiiRig;
class PresetGridView;
class TickLoop;

// The first-run flow in seven steps: a welcome (or, given `authenticate`, the sign-in form), a preset
// look, the quick look editor, name and @handle, a first status, the finished head waving, and an
// invitation with the "@friend" offer. The view rebuilds its subviews from scratch whenever the step
// changes; the text fields and the look editor live as long as the view, so what the owner typed or
// chose survives stepping back and forth. Leaving the last step hands one Result to onFinish, once.
// Hosted by the first-run window (OnboardingPanel) and ticked weakly by the frame clock while the
// window exists. Main thread only.
class OnboardingView final : public kit::View, public Tickable {
public:
    static constexpr kit::Size size { 560, 700 };
    static constexpr int stepCount = 7;
    static constexpr int lastStep = stepCount - 1;
    // How long "Скопировано" stays on the copy button after the latest copy.
    static constexpr double copiedSeconds = 1.8;
    // When, after step 5 is built, its head waves.
    static constexpr double heroWaveAt = 0.45;
    static kit::Color errorColour() { return kit::Color::fromRGB255(232, 101, 79); }
    static kit::Color neutralColour() { return kit::Color::white(0.5); }

    static std::shared_ptr<OnboardingView> create();
    ~OnboardingView() override;

    // What the owner chose by the end of the flow.
    struct Result {
        std::optional<std::string> name;
        // Begins with the at sign.
        std::optional<std::string> handle;
        OwnerAppearance appearance { OwnerAppearance::default_() };
        // With own words typed, their title is those words.
        std::optional<HeadPresets::StartState> startState;
        bool addFriendBot { true };
        std::optional<std::string> inviteHandle;
        // The words typed for the first status, tidied; none when the field was left empty.
        std::optional<std::string> ownWords {};

        // The first now-status, as the shelf and the server keep it: the start state's activity, with
        // the own words as its text exactly as the now-status composer keeps typed words, and its
        // availability. None without a start state.
        std::optional<OwnerNowStatus> startNowStatus() const;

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

    // Registers the view in the frame clock, which then advances it every frame.
    void registerIn(const std::shared_ptr<TickLoop>& clock);
    // Step 2 advances the editor's preview head; step 5 advances the hero head and waves once.
    void advance(double seconds) override;

    // Below the last step: one step on; at the last step: finishes.
    void goNext();
    // One step back while above the entry step.
    void goBack();
    // Step 0 (the sign-in form once `authenticate` is set).
    void showLoginStep();
    // Step 1, and the back button never returns to step 0.
    void showIdentityStep();
    // A notice in the current step's hint line (neutral) and in step 6's notice line.
    void showInviteNotice(const std::string& text);
    // The invitation link for step 6 (shown at once when step 6 is up) and its code as a notice.
    void showCreatedInvite(const std::string& url, const std::string& code);
    // No link is coming: step 6's link line stops promising one and says so, and `notice` is shown
    // as showInviteNotice() shows it.
    void showInviteFailed(const std::string& notice);
    // Checks the name and handle of step 3, frames the faulty boxes and shows the hint.
    bool validateIdentity();
    // Forgets the typed password (the window closes).
    void clearPassword();

    // The height of the main screen's visible frame, which caps step 2's height (40 points less);
    // set by the window. Without it, or without a main screen, the cap is 860.
    std::function<std::optional<double>()> mainScreenVisibleHeight;

    int step() const { return m_step; }
    int entryStep() const { return m_entryStep; }
    const OwnerAppearance& look() const { return m_look; }
    int presetIndex() const { return m_presetIndex; }
    std::optional<int> startIndex() const { return m_startIndex; }
    bool addBot() const { return m_addBot; }
    const std::optional<std::string>& inviteLink() const { return m_inviteLink; }
    bool inviteRequested() const { return m_inviteRequested; }
    bool inviteFailed() const { return m_inviteFailed; }
    const std::string& copyTitle() const { return m_copyTitle; }
    bool loginBusy() const { return m_loginBusy; }
    bool hasFinished() const { return m_finished; }
    double heroPhase() const { return m_heroPhase; }
    const std::shared_ptr<KawaiiRig>& heroRig() const { return m_heroRig; }

    const std::shared_ptr<kit::TextField>& emailField() const { return m_emailField; }
    const std::shared_ptr<kit::TextField>& passwordField() const { return m_passwordField; }
    const std::shared_ptr<kit::TextField>& joinCodeField() const { return m_joinCodeField; }
    const std::shared_ptr<kit::TextField>& nameField() const { return m_nameField; }
    const std::shared_ptr<kit::TextField>& handleField() const { return m_handleField; }
    const std::shared_ptr<kit::TextField>& customStatusField() const { return m_customStatusField; }
    const std::shared_ptr<AppearanceEditorView>& appearanceEditor() const { return m_appearanceEditor; }

    // What the current step built (none when it has no such part).
    const std::shared_ptr<kit::Label>& hintLabel() const { return m_hintLabel; }
    const std::shared_ptr<kit::View>& nameBox() const { return m_nameBox; }
    const std::shared_ptr<kit::View>& handleBox() const { return m_handleBox; }
    const std::shared_ptr<PresetGridView>& presetGrid() const { return m_presetGrid; }
    std::shared_ptr<kit::Label> inviteLinkLabel() const { return m_inviteLinkLabel.lock(); }
    std::shared_ptr<OnboardingButton> inviteCopyButton() const { return m_inviteCopyButton.lock(); }
    const std::shared_ptr<kit::Label>& inviteNote() const { return m_inviteNote; }
    const std::shared_ptr<OnboardingButton>& nextButton() const { return m_nextButton; }
    const std::shared_ptr<OnboardingButton>& backButton() const { return m_backButton; }
    const std::shared_ptr<kit::View>& stepDots() const { return m_stepDots; }
    // The current step's button with this title, else none.
    std::shared_ptr<OnboardingButton> button(const std::string& title) const;
    // The current step's label with this text, else none.
    std::shared_ptr<kit::Label> label(const std::string& text) const;

    std::function<void(const Result&)> onFinish;
    // Asynchronous: the outcome arrives through `done`, on the main thread. Its presence turns step 0
    // into the sign-in form.
    std::function<void(
        const std::string& email, const std::string& password, std::function<void(AuthOutcome)> done)>
        authenticate;
    std::function<void()> onExistingUser;
    // The view took another size; the window follows it.
    std::function<void(kit::Size)> onResize;
    std::function<void()> onInviteByLink;
    std::function<void(const std::string& code)> onJoinByCode;

    // The link line while no link has come: being made, or not coming.
    static constexpr const char* kPreparingLink = "готовим ссылку…";
    static constexpr const char* kNoLink = "ссылки пока нет";

private:
    OnboardingView();

    enum class Hint {
        error,
        neutral,
    };

    void wireFields();
    void rebuild();
    kit::Size desiredSize();

    // The building blocks every step shares.
    void addTitle(const std::string& text, double fontSize, double top);
    std::shared_ptr<kit::Label> addSubtitle(const std::string& text, double top);
    std::shared_ptr<kit::View> addFieldBox(
        const std::shared_ptr<kit::TextField>& field, double x, double width, double top);
    std::shared_ptr<OnboardingButton> addButton(const std::string& title, OnboardingButton::Kind kind,
        double width, kit::Point origin, std::function<void()> onTap);
    void addNextButton(const std::string& title, std::function<void()> onTap);
    void addStepDots();
    double top(double t, double height) const;

    // Steps.
    void buildWelcome();
    void buildSignIn();
    void buildPresetPick();
    void buildLookEditor();
    void buildIdentity();
    void buildFirstStatus();
    void buildHero();
    void buildFriends();

    // Actions.
    void submitSignIn();
    void answerSignIn(uint64_t attempt, const AuthOutcome& outcome);
    void checkCode();
    void identityNext();
    void pickStart(int index);
    void copyLink();
    void acceptBot();
    void declineBot();
    void finish();
    void showHint(const std::string& text, Hint hint);
    void fieldChanged(const kit::TextField& field);
    std::string linkLineText() const;

    // Callbacks of subviews built here hold the view weakly.
    std::function<void()> action(void (OnboardingView::*method)());

    int m_step { 0 };
    int m_entryStep { 0 };
    OwnerAppearance m_look { OwnerAppearance::default_() };
    int m_presetIndex { 0 };
    bool m_addBot { true };
    std::optional<std::string> m_inviteLink;
    bool m_inviteRequested { false };
    bool m_inviteFailed { false };
    std::string m_copyTitle;
    std::optional<core::Uuid> m_copyToken;
    std::optional<int> m_startIndex;
    std::shared_ptr<KawaiiRig> m_heroRig;
    double m_heroPhase { 0 };
    bool m_loginBusy { false };
    // Each submit's answer is taken only while it is the latest one and still awaited.
    uint64_t m_loginAttempt { 0 };
    bool m_finished { false };

    std::shared_ptr<kit::TextField> m_customStatusField;
    std::shared_ptr<kit::TextField> m_joinCodeField;
    std::shared_ptr<kit::TextField> m_nameField;
    std::shared_ptr<kit::TextField> m_handleField;
    std::shared_ptr<kit::TextField> m_emailField;
    std::shared_ptr<kit::TextField> m_passwordField;
    std::shared_ptr<AppearanceEditorView> m_appearanceEditor;

    std::shared_ptr<kit::View> m_nameBox;
    std::shared_ptr<kit::View> m_handleBox;
    std::shared_ptr<kit::Label> m_hintLabel;
    std::shared_ptr<PresetGridView> m_presetGrid;
    std::weak_ptr<kit::Label> m_inviteLinkLabel;
    std::weak_ptr<OnboardingButton> m_inviteCopyButton;
    std::shared_ptr<kit::Label> m_inviteNote;
    std::shared_ptr<OnboardingButton> m_nextButton;
    std::shared_ptr<OnboardingButton> m_backButton;
    std::shared_ptr<kit::View> m_stepDots;
};

} // namespace vidar
