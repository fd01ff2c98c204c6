#pragma once

#include "kit/View.h"
#include "model/OwnerAppearance.h"
#include "rig/Tickable.h"

#include <functional>
#include <memory>
#include <string>

namespace kit {
class Label;
class Layer;
class ShapeLayer;
} // namespace kit

namespace vidar {

class KawaiiRig;
class OnboardingButton;

// The card of an opened invitation link once the backend has previewed it: the inviter's breathing
// head beside an empty dashed place, "<name> зовёт тебя к себе на стол", what joining will do,
// "Присоединиться" and the quiet "не сейчас". It decides nothing: both buttons leave through callbacks
// and a code is redeemed only on the owner's press of "Присоединиться". The frame clock ticks it; its
// head moves only while it is shown. Created hidden; owned by the shelf scene. Main thread only.
class InviteJoinView final : public kit::View, public Tickable {
public:
    static constexpr kit::Size size { 340, 268 };
    // Longer names are cut to their first `nameKeep` characters and an ellipsis.
    static constexpr size_t nameLimit = 16;
    static constexpr size_t nameKeep = 15;

    static std::shared_ptr<InviteJoinView> create();

    bool isShown() const { return m_isShown; }
    // Fills the card for one previewed invitation: the inviter's name and look, and its scope
    // ("roster": the owner's shelf is full for the inviter). It neither shows the card nor touches the
    // error line.
    void configure(const std::string& name, const OwnerAppearance& appearance, const std::string& scope);
    // Moves the card to the origin (shelf coordinates), fades it in over 0.18 s and the head waves.
    void show(kit::Point origin);
    // When shown: hides it at once, and its error line with it.
    void hide();
    // The error of accepting the invitation, shown until the card hides.
    void showError(const std::string& text);

    void advance(double seconds) override;

    // The join button, then the later button, within 4 points of its frame; none elsewhere.
    kit::View* interactiveView(kit::Point point);

    // The name as the title shows it: "Друг" for an empty one, cut after 15 characters when longer
    // than 16.
    static std::string shownName(const std::string& name);

    const std::shared_ptr<kit::Label>& title() const { return m_title; }
    const std::shared_ptr<kit::Label>& hint() const { return m_hint; }
    const std::shared_ptr<kit::Label>& error() const { return m_error; }
    const std::shared_ptr<OnboardingButton>& joinButton() const { return m_joinButton; }
    const std::shared_ptr<OnboardingButton>& laterButton() const { return m_laterButton; }
    const std::shared_ptr<kit::Layer>& headBox() const { return m_headBox; }
    const std::shared_ptr<kit::Layer>& emptyBox() const { return m_emptyBox; }
    const std::shared_ptr<KawaiiRig>& rig() const { return m_rig; }

    std::function<void()> onJoin;
    std::function<void()> onDismiss;

private:
    InviteJoinView();
    void build();

    bool m_isShown { false };
    std::shared_ptr<kit::Layer> m_headBox;
    std::shared_ptr<kit::Layer> m_emptyBox;
    std::shared_ptr<KawaiiRig> m_rig;
    std::shared_ptr<kit::Label> m_title;
    std::shared_ptr<kit::Label> m_hint;
    std::shared_ptr<OnboardingButton> m_joinButton;
    std::shared_ptr<kit::Label> m_error;
    std::shared_ptr<OnboardingButton> m_laterButton;
};

} // namespace vidar
