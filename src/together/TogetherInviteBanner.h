#pragma once

#include "kit/Image.h"
#include "kit/View.h"
#include "model/TogetherActivity.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit {
class Label;
class Layer;
} // namespace kit

namespace vidar {

class InviteButton;

// The dark card that pops up when a friend invites the owner to do something together: the friend's
// head token, "<name> зовёт · <emoji> <activity>" and the buttons "принять" and "отклонить". The shelf
// fills and shows it for an incoming invitation, hides it when the invitation is answered or gone, and
// routes its two buttons. Made once by the shelf scene and kept for its whole life; main thread only.
class TogetherInviteBanner final : public kit::View {
public:
    static constexpr kit::Size size { 210, 84 };
    // The invitation line never grows wider than this.
    static constexpr double titleMaxWidth = 156;

    static std::shared_ptr<TogetherInviteBanner> create();

    // Fills the banner for a friend's invitation; an empty name reads "друг", no token leaves the
    // head box empty. A shown banner changes in place.
    void configure(int64_t friendIndex, const std::string& name, TogetherActivity activity,
        const std::optional<kit::Image>& headToken);

    bool isShown() const { return m_isShown; }
    // Moves the banner there and, when it was hidden, springs it in.
    void show(kit::Point origin);
    // Fades the banner out in 0.12 s and forgets the friend; nothing when hidden.
    void hide();

    // The button under a point of the banner (each grown by 3 points), or none. The shelf's
    // click-through test asks it.
    kit::View* button(kit::Point point) const;
    kit::View* interactiveView(kit::Point point) const { return button(point); }

    // The friend index of the invitation shown; -1 when none.
    int64_t friendIndex() const { return m_friend; }
    const std::shared_ptr<kit::Layer>& headBox() const { return m_headBox; }
    const std::shared_ptr<kit::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<InviteButton>& acceptButton() const { return m_acceptButton; }
    const std::shared_ptr<InviteButton>& declineButton() const { return m_declineButton; }

    std::function<void()> onAccept;
    std::function<void()> onDecline;

private:
    TogetherInviteBanner();
    void build();

    bool m_isShown { false };
    int64_t m_friend { -1 };
    std::shared_ptr<kit::Layer> m_headBox;
    std::shared_ptr<kit::Label> m_titleLabel;
    std::shared_ptr<InviteButton> m_acceptButton;
    std::shared_ptr<InviteButton> m_declineButton;
};

// One of the banner's two buttons: a rounded word, green when it is the accent. Pressing shrinks it a
// little; a release within 4 points of it taps. Owned by the banner; main thread only.
class InviteButton final : public kit::View {
public:
    static std::shared_ptr<InviteButton> create(const std::string& title, bool accent);

    bool isAccent() const { return m_accent; }
    const std::shared_ptr<kit::Label>& label() const { return m_label; }
    // Puts the label in the middle of the button's current size.
    void centerLabel();

    std::function<void()> onTap;

protected:
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }
    void mouseDown(const kit::MouseEvent&) override;
    void mouseUp(const kit::MouseEvent&) override;

private:
    InviteButton(const std::string& title, bool accent);

    std::shared_ptr<kit::Label> m_label;
    const bool m_accent;
};

} // namespace vidar
