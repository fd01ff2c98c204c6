#pragma once

#include "kit/Image.h"
#include "kit/View.h"
#include "model/TogetherActivity.h"
#include "together/HubCarry.h"
#include "together/HubItems.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace core {
class WorkItem;
}

namespace kit {
class Label;
class ScrollView;
} // namespace kit

namespace vidar {

class CloseGlyphButton;
class FriendRowView;
class HeadPickView;
class HubDoc;

// The shelf's friends-and-together popover beside the owner card. Its friends tab lists incoming
// friend requests, the friends on the shelf (carried up and down to change the shelf's order), the
// owner's other friends and "найти друзей"; its together tab shows the session the shelf shows, other
// friends' pairs and the invite picker: heads to pick and activity pills that send the invitation. It
// holds no social data: the shelf hands everything in through configure() and answers every callback.
// Made once by the shelf scene and kept for its whole life, hidden by alpha 0; main thread only.
class TogetherHubView final : public kit::View {
public:
    using Tab = HubTab;
    using FriendItem = HubFriendItem;
    using IncomingItem = HubIncomingItem;
    using SceneInfo = HubSceneInfo;
    using Carry = HubCarry::Carry;
    using HeadToken = std::function<std::optional<kit::Image>(int64_t friendIndex)>;

    static constexpr double width = 300;
    // The document's width, and the tallest its visible part grows before it scrolls.
    static constexpr double docWidth = 290;
    static constexpr double maxScrollHeight = 320;

    static std::shared_ptr<TogetherHubView> create();

    // Rebuilds the whole content for the tab; the caller places the hub afterwards.
    void configure(Tab tab, const std::vector<FriendItem>& friends, const std::vector<IncomingItem>& incoming,
        const std::optional<SceneInfo>& scene, const std::optional<std::string>& pendingName,
        const std::optional<std::string>& pendingHandle, const std::vector<std::string>& otherPairs,
        HeadToken headToken);

    bool isShown() const { return m_isShown; }
    // Moves the hub there (its origin in the shelf) and reveals it when hidden.
    void show(kit::Point origin);
    // Cancels a carry and fades the hub out.
    void hide();
    // A text at the bottom of the hub for 6 s; an empty text hides the notice.
    void showNotice(const std::string& text);
    // The view that takes a click at a point of the hub, or none.
    kit::View* interactiveView(kit::Point point);
    // Abandons a carried row; nothing without one.
    void cancelCarry();

    Tab tab() const { return m_tab; }
    const std::optional<int64_t>& selectedFriend() const { return m_selectedFriend; }
    const std::optional<Carry>& carry() const { return m_carrier.carry(); }
    double stickyHeight() const { return m_stickyHeight; }
    const std::vector<std::shared_ptr<kit::View>>& interactives() const { return m_interactives; }
    const std::vector<std::shared_ptr<FriendRowView>>& shelfRows() const { return m_carrier.shelfRows(); }
    double shelfTop() const { return m_carrier.shelfTop(); }
    const std::shared_ptr<kit::View>& tabBarHost() const { return m_tabBarHost; }
    const std::shared_ptr<kit::ScrollView>& scroll() const { return m_scroll; }
    const std::shared_ptr<HubDoc>& doc() const { return m_doc; }
    const std::shared_ptr<CloseGlyphButton>& closeButton() const { return m_closeButton; }
    const std::shared_ptr<kit::Label>& notice() const { return m_notice; }
    const std::shared_ptr<kit::View>& noticeBox() const { return m_noticeBox; }
    // The items of the last configure(), as the hub shows them.
    const std::vector<FriendItem>& friends() const { return m_friends; }
    const std::vector<IncomingItem>& incoming() const { return m_incoming; }
    const std::optional<SceneInfo>& scene() const { return m_scene; }
    const std::vector<std::string>& otherPairs() const { return m_otherPairs; }

    // Unlocked activity keys: which activity pills exist.
    std::set<std::string> unlocks;

    std::function<void(int64_t friendIndex, TogetherActivity)> onInvite;
    std::function<void()> onLeave;
    std::function<void(int64_t friendIndex)> onOpenProfile;
    std::function<void()> onAddFriend;
    std::function<void(int64_t requestId)> onAcceptIncoming;
    std::function<void(int64_t requestId)> onDeclineIncoming;
    // The friend dropped at another rank of the shelf section (0 is its top).
    std::function<void(int64_t friendIndex, int64_t rank)> onReorderFriend;
    // After every release of a carried row, moved or not.
    std::function<void()> onCarryFinished;
    std::function<void(int64_t friendIndex, bool onShelf)> onSetOnShelf;
    std::function<void(Tab)> onSwitchTab;
    std::function<void()> onClose;

private:
    TogetherHubView();
    void build();
    // Each lays its tab's content into the document from `y` down and answers the y below it.
    double buildFriendsDoc(double y);
    void addIncomingRow(const IncomingItem& item, double y);
    void addFriendRow(const FriendItem& item, bool carriable, double y);
    double addFriendsFooter(double y);
    double buildTogetherDoc(double y);
    double buildSceneRow(const SceneInfo& scene, double y);
    void buildTabBar(Tab active);
    void addDocInteractive(std::shared_ptr<kit::View> view) { m_docInteractives.push_back(std::move(view)); }
    std::shared_ptr<kit::Label> sectionLabel(const std::string& text, double y);
    void refreshSelection();
    void layoutNotice();
    // The carry steps the rows' callbacks lead to.
    void beginCarry(const std::shared_ptr<FriendRowView>& row);
    void endCarry();

    Tab m_tab { Tab::friends };
    bool m_isShown { false };
    std::optional<int64_t> m_selectedFriend;
    std::vector<std::shared_ptr<kit::View>> m_interactives;
    double m_stickyHeight { 0 };
    std::shared_ptr<kit::View> m_tabBarHost;
    std::shared_ptr<kit::ScrollView> m_scroll;
    std::shared_ptr<HubDoc> m_doc;
    std::shared_ptr<CloseGlyphButton> m_closeButton;
    // The notice's dark pill, and its text centred in it.
    std::shared_ptr<kit::View> m_noticeBox;
    std::shared_ptr<kit::Label> m_notice;
    std::shared_ptr<core::WorkItem> m_noticeWork;
    std::vector<std::shared_ptr<kit::View>> m_docInteractives;
    HubCarry m_carrier;
    // What the last configure() was given.
    std::vector<FriendItem> m_friends;
    std::vector<IncomingItem> m_incoming;
    std::optional<SceneInfo> m_scene;
    std::optional<std::string> m_pendingName;
    std::optional<std::string> m_pendingHandle;
    std::vector<std::string> m_otherPairs;
    HeadToken m_headToken;
};

} // namespace vidar
