#pragma once

#include "kit/Color.h"
#include "kit/Font.h"
#include "kit/Image.h"
#include "kit/View.h"
#include "model/TogetherActivity.h"
#include "together/HubItems.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit {
class Label;
class Layer;
} // namespace kit

namespace vidar {

namespace hub {

// A round clipped head: the image at scale 2 covering the circle, or white 0.12 without one.
void fillHead(kit::Layer& layer, const std::optional<kit::Image>& image);

} // namespace hub

// The hub's scrolling document: flipped, so that rows stack from its top. Owned by the hub's scroll view.
class HubDoc final : public kit::View {
public:
    static std::shared_ptr<HubDoc> create(const kit::Rect& frame);

private:
    explicit HubDoc(const kit::Rect& frame);
};

// What the hub's small controls share: a click acts even while the shelf window has no focus, the
// press shows its feedback, and the release fires onTap only within the control's bounds grown by its
// slop (the feedback is undone either way). Main thread only; owned by the hub's document or tab bar.
class HubTapView : public kit::View {
public:
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }

    std::function<void()> onTap;

protected:
    HubTapView(const kit::Rect& frame, double slop);
    // Whether a release may fire at all.
    virtual bool canTap() const { return true; }
    // The press feedback on and off.
    virtual void showPressed(bool) { }
    // Shrinks the layer about its centre, or gives its size back.
    void scaleLayer(double scale);

    void mouseDown(const kit::MouseEvent&) override;
    void mouseUp(const kit::MouseEvent&) override;

private:
    double m_slop;
};

// A 26-point round button with one glyph: ✓ in green (warm) or ✕ in faint white.
class MiniButton final : public HubTapView {
public:
    static std::shared_ptr<MiniButton> create(const std::string& glyph, bool warm);
    bool isWarm() const { return m_warm; }

protected:
    void showPressed(bool pressed) override { scaleLayer(pressed ? 0.9 : 1); }

private:
    MiniButton(const std::string& glyph, bool warm);
    bool m_warm;
};

// A small rounded word: "на полку" or "убрать" on a friend row.
class WordButton final : public HubTapView {
public:
    static std::shared_ptr<WordButton> create(const std::string& title);
    const std::shared_ptr<kit::Label>& label() const { return m_label; }

protected:
    void showPressed(bool pressed) override;

private:
    explicit WordButton(const std::string& title);
    std::shared_ptr<kit::Label> m_label;
};

// An incoming friend request: "<name> хочет дружить" with ✓ and ✕. Its two buttons take the clicks.
class IncomingInviteRowView final : public kit::View {
public:
    static std::shared_ptr<IncomingInviteRowView> create(const HubIncomingItem& item, double width);

    const std::shared_ptr<MiniButton>& acceptButton() const { return m_acceptButton; }
    const std::shared_ptr<MiniButton>& declineButton() const { return m_declineButton; }
    const std::shared_ptr<kit::Label>& textLabel() const { return m_text; }

    std::function<void()> onAccept;
    std::function<void()> onDecline;

private:
    IncomingInviteRowView(const HubIncomingItem& item, double width);
    std::shared_ptr<MiniButton> m_acceptButton;
    std::shared_ptr<MiniButton> m_declineButton;
    std::shared_ptr<kit::Label> m_text;
};

// The "найти друзей" row at the end of the friends tab.
class AddFriendRowView final : public HubTapView {
public:
    static std::shared_ptr<AddFriendRowView> create(double width);

protected:
    void showPressed(bool pressed) override;

private:
    explicit AddFriendRowView(double width);
};

// One friend's head in the together tab's picker; a friend who is not alive is faint and takes no tap.
class HeadPickView final : public HubTapView {
public:
    static std::shared_ptr<HeadPickView> create(
        const HubFriendItem& item, const std::optional<kit::Image>& image, bool selected);

    const HubFriendItem& item() const { return m_item; }
    const std::shared_ptr<kit::Layer>& circle() const { return m_circle; }
    void setSelected(bool on);
    bool isSelected() const { return m_selected; }

protected:
    bool canTap() const override { return m_item.alive; }
    void showPressed(bool pressed) override;

private:
    HeadPickView(const HubFriendItem& item, const std::optional<kit::Image>& image, bool selected);
    HubFriendItem m_item;
    std::shared_ptr<kit::Layer> m_circle;
    bool m_selected { false };
};

// An activity pill that sends the invitation: its emoji and its button word.
class ActivityPillView final : public HubTapView {
public:
    static std::shared_ptr<ActivityPillView> create(TogetherActivity activity, bool enabled);

    TogetherActivity activity() const { return m_activity; }
    bool isEnabled() const { return m_enabled; }
    const std::shared_ptr<kit::Label>& label() const { return m_label; }

protected:
    bool canTap() const override { return m_enabled; }
    void showPressed(bool pressed) override;

private:
    ActivityPillView(TogetherActivity activity, bool enabled);
    TogetherActivity m_activity;
    bool m_enabled;
    std::shared_ptr<kit::Label> m_label;
};

// "выйти" on the session row while the owner is in the session.
class LeaveButtonView final : public HubTapView {
public:
    static std::shared_ptr<LeaveButtonView> create();

protected:
    void showPressed(bool pressed) override { scaleLayer(pressed ? 0.94 : 1); }

private:
    LeaveButtonView();
};

// One segment of the tab bar; it gives no press feedback.
class TabSegmentView final : public HubTapView {
public:
    static std::shared_ptr<TabSegmentView> create(const std::string& title, bool active, double width);

    bool isActive() const { return m_active; }
    const std::shared_ptr<kit::Label>& label() const { return m_label; }

private:
    TabSegmentView(const std::string& title, bool active, double width);
    bool m_active;
    std::shared_ptr<kit::Label> m_label;
};

} // namespace vidar
