/*
 * Builds and runs a two-tab popover over a scrolled document. configure() copies its input into
 * members, discards the old rows, lays out the chosen tab, fits the hub's height to it and refills
 * the tab bar. Most layout steps take a y and return the y below what they placed, which is where
 * the next one starts. Taps leave through callbacks that hold the hub weakly, and the copied data
 * changes again only with the next configure(). Clicks are resolved by interactiveView() over a
 * list gathered during the build, so its order matters. Carried rows are handed to m_carrier,
 * which has to be reset whenever the rows are rebuilt.
 */
#include "together/TogetherHubView.h"

#include "cards/PopupMotion.h"
#include "cards/PopupText.h"
#include "core/MainQueue.h"
#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "kit/Transaction.h"
#include "kit/ViewAnimationGroup.h"
#include "rig/CloseGlyphButton.h"
#include "together/FriendRowView.h"
#include "together/HubControls.h"

#include <algorithm>

namespace vidar {

namespace {

// Holds until the first configure() computes the real height; the list then has 168 - 48 = 120
// points.
constexpr double kInitialHeight = 168;
// From the top: an 8-point margin, the 24-point tab bar and an 8-point gap; 8 points below the list.
constexpr double kChrome = 48;
constexpr double kStartY = 2;
// Clicks this far outside an interactive view still reach it, see interactiveView().
constexpr double kSlop = 2;
constexpr double kNoticeLife = 6;
constexpr double kNoticeMaxWidth = 276;
constexpr double kIncomingPitch = 38 + 4;
constexpr double kRowPitch = FriendRowView::height + 3;
constexpr double kPick = 26;
constexpr double kPickPitch = kPick + 7;
constexpr double kPillLinePitch = 26;
constexpr double kPillHeight = 20;
constexpr double kSceneRowHeight = 26;

const kit::Color kSurface = kit::Color::fromRGB255(18, 18, 24);

// The two set types differ in their comparator and do not convert into each other, so the keys are
// copied one by one.
std::set<std::string, std::less<>> unlockKeys(const std::set<std::string>& unlocks)
{
    return { unlocks.begin(), unlocks.end() };
}

} // namespace

// Construction takes two steps because weak_from_this() is still empty inside the constructor, and
// build() needs it for the close button's handler.
std::shared_ptr<TogetherHubView> TogetherHubView::create()
{
    auto hub = std::shared_ptr<TogetherHubView>(new TogetherHubView);
    hub->build();
    return hub;
}

TogetherHubView::TogetherHubView()
    : kit::View({ 0, 0, width, kInitialHeight })
{
    auto& surface = *layer();
    surface.setBackgroundColor(kSurface);
    surface.setBorderColor(kit::Color::white(0.1));
    surface.setBorderWidth(1);
    surface.setCornerRadius(17);
    surface.setCornerCurve(kit::CornerCurve::continuous);
    setAlpha(0);
    // Nothing of a closed hub is drawn or hit.
    setHidden(true);
}

void TogetherHubView::build()
{
    m_scroll = kit::ScrollView::create({ 5, 8, docWidth, kInitialHeight - kChrome });
    m_scroll->setHasVerticalScroller(true);
    m_scroll->setKnobStyle(kit::ScrollView::KnobStyle::light);
    m_doc = HubDoc::create({ 0, 0, docWidth, kInitialHeight - kChrome });
    m_scroll->setDocumentView(m_doc);
    addSubview(m_scroll);

    // The hub's y runs upwards: 32 below the top edge leaves the 8-point margin above a bar 24
    // high.
    m_tabBarHost = kit::View::create({ 0, kInitialHeight - 32, width, 24 });
    addSubview(m_tabBarHost);

    // The notice is added after the list and lies over its lower end, so it takes no height of its
    // own in kChrome.
    m_noticeBox = kit::View::create();
    m_noticeBox->layer()->setBackgroundColor(kSurface);
    m_noticeBox->layer()->setCornerRadius(8);
    m_noticeBox->layer()->setCornerCurve(kit::CornerCurve::continuous);
    m_noticeBox->setHidden(true);
    m_notice = roundedLabel("", 11, kit::FontWeight::semibold, kit::Color::fromHex(0xFFC96B));
    m_notice->setAlignment(kit::TextAlignment::center);
    m_noticeBox->addSubview(m_notice);
    addSubview(m_noticeBox);

    // The hub owns the button and the button owns this handler, so a strong pointer here would
    // keep the hub alive for good.
    std::weak_ptr<kit::View> weak = weak_from_this();
    m_closeButton = CloseGlyphButton::create();
    m_closeButton->onTap = [weak] {
        auto self = std::static_pointer_cast<TogetherHubView>(weak.lock());
        if (self && self->onClose)
            self->onClose();
    };
}

// ---- Content ----

void TogetherHubView::configure(Tab tab, const std::vector<FriendItem>& friends,
    const std::vector<IncomingItem>& incoming, const std::optional<SceneInfo>& scene,
    const std::optional<std::string>& pendingName, const std::optional<std::string>& pendingHandle,
    const std::vector<std::string>& otherPairs, HeadToken headToken)
{
    // A rebuild of the tab on show keeps its place in the list; another tab starts at its top.
    const bool keepScroll = m_isShown && tab == m_tab;
    // Read before the rows go and the frames change, since both can move the visible origin.
    const kit::Point scrolled = m_scroll->visibleOrigin();
    m_tab = tab;
    m_friends = friends;
    m_incoming = incoming;
    m_scene = scene;
    m_pendingName = pendingName;
    m_pendingHandle = pendingHandle;
    m_otherPairs = otherPairs;
    m_headToken = std::move(headToken);

    // The carry goes before its rows do.
    cancelCarry();
    // This also takes the close button out; m_closeButton keeps it alive until buildTabBar() puts
    // it back.
    m_tabBarHost->removeAllSubviews();
    m_doc->removeAllSubviews();
    m_interactives.clear();
    m_docInteractives.clear();
    // The carrier still lists the removed rows; addFriendRow() registers the new ones when the
    // friends tab is built.
    m_carrier.reset();

    const auto aliveWith = [&](int64_t index) {
        return std::ranges::any_of(
            m_friends, [&](const FriendItem& item) { return item.index == index && item.alive; });
    };
    // A pick survives the rebuild while that friend is alive. Otherwise the first alive friend
    // takes over: with 4 not alive and 7 alive, a pick of 4 becomes 7. With nobody alive the pick
    // is empty.
    if (!m_selectedFriend || !aliveWith(*m_selectedFriend)) {
        const auto first = std::ranges::find_if(m_friends, &FriendItem::alive);
        m_selectedFriend = first == m_friends.end() ? std::nullopt : std::optional(first->index);
    }

    const double bottom = m_tab == Tab::friends ? buildFriendsDoc(kStartY) : buildTogetherDoc(kStartY);
    const double content = bottom + 2;
    // Content of 200 gives a hub of 248; content of 500 is capped at 320 + 48 = 368 and the rest
    // scrolls.
    double total = std::min(content, maxScrollHeight) + kChrome;
    // An open hub never shrinks under the pointer.
    if (m_isShown)
        total = std::max(total, m_stickyHeight);
    // Kept for the next rebuild while the hub is open; hide() sets it back to 0, so a reopened hub
    // can be small again.
    m_stickyHeight = total;

    setFrameSize({ width, total });
    m_tabBarHost->setFrame({ 0, total - 32, width, 24 });
    m_scroll->setFrame({ 5, 8, docWidth, total - kChrome });
    // The document is at least as tall as its visible part. When content falls to 200 in a hub
    // held at 368, it still measures 320.
    m_doc->setFrameSize({ docWidth, std::max(total - kChrome, content) });
    // Scrolling comes after the new frames are set, because the position has to apply to the new
    // document.
    if (keepScroll)
        m_scroll->scrollToPoint(scrolled);
    else
        m_scroll->scrollToTop();

    // Tab bar views go into the list before the document's. interactiveView() takes the first
    // match and tests rows by their own bounds, so a row scrolled up behind the bar would
    // otherwise take the bar's clicks.
    buildTabBar(m_tab);
    m_interactives = m_tabBarHost->subviews();
    m_interactives.insert(m_interactives.end(), m_docInteractives.begin(), m_docInteractives.end());
    if (!m_noticeBox->isHidden())
        layoutNotice();
}

// The caller moves its y on by 16 for the title; this method leaves y alone.
std::shared_ptr<kit::Label> TogetherHubView::sectionLabel(const std::string& text, double y)
{
    auto label = roundedLabel(text, 9, kit::FontWeight::semibold, kit::Color::white(0.38));
    label->setFrameOrigin({ 8, y });
    m_doc->addSubview(label);
    return label;
}

double TogetherHubView::buildFriendsDoc(double y)
{
    // With one request the first section title lands at 2 + 42 = 44 and its first row at 60.
    for (const auto& item : m_incoming) {
        addIncomingRow(item, y);
        y += kIncomingPitch;
    }

    // pinnable alone picks the section, and each section keeps the order the friends came in.
    // onShelf only decides what a row's toggle asks for.
    std::vector<FriendItem> shelf;
    std::vector<FriendItem> others;
    for (const auto& item : m_friends)
        (item.pinnable ? shelf : others).push_back(item);

    // The hint about carrying appears under the same condition that makes rows carriable: a single
    // row has nowhere to go.
    const std::string shelfTitle
        = shelf.size() > 1 ? "на полке · перенесите строку, чтобы менять порядок" : "на полке";
    const std::pair<const std::vector<FriendItem>*, std::string> sections[]
        = { { &shelf, shelfTitle }, { &others, "остальные друзья" } };
    for (const auto& [items, title] : sections) {
        // An empty section takes no space, not even for its title.
        if (items->empty())
            continue;
        sectionLabel(title, y);
        y += 16;
        for (const auto& item : *items) {
            addFriendRow(item, item.pinnable && shelf.size() > 1, y);
            y += kRowPitch;
        }
        y += 6;
    }
    y += 5;

    return addFriendsFooter(y);
}

// A friend request with its ✓ and ✕.
void TogetherHubView::addIncomingRow(const IncomingItem& item, double y)
{
    std::weak_ptr<kit::View> weak = weak_from_this();
    // Gives the hub for the length of one callback, or null once it is gone. The cast holds
    // because the weak pointer was taken from this very hub.
    const auto self = [weak] { return std::static_pointer_cast<TogetherHubView>(weak.lock()); };
    auto row = IncomingInviteRowView::create(item, docWidth);
    row->setFrameOrigin({ 0, y });
    // The id is copied, since `item` refers into m_incoming, which the next configure() replaces.
    row->onAccept = [self, id = item.id] {
        auto hub = self();
        if (hub && hub->onAcceptIncoming)
            hub->onAcceptIncoming(id);
    };
    row->onDecline = [self, id = item.id] {
        auto hub = self();
        if (hub && hub->onDeclineIncoming)
            hub->onDeclineIncoming(id);
    };
    // The buttons answer through the row, whose handlers stay the one place the request is named.
    std::weak_ptr<kit::View> weakRow = row;
    // The row owns the button, so the button's handler holds the row weakly to avoid a cycle.
    row->acceptButton()->onTap = [weakRow] {
        auto owner = std::static_pointer_cast<IncomingInviteRowView>(weakRow.lock());
        if (owner && owner->onAccept)
            owner->onAccept();
    };
    row->declineButton()->onTap = [weakRow] {
        auto owner = std::static_pointer_cast<IncomingInviteRowView>(weakRow.lock());
        if (owner && owner->onDecline)
            owner->onDecline();
    };
    // Just the two buttons take clicks; elsewhere on the row interactiveView() falls through to
    // the scroll view.
    addDocInteractive(row->acceptButton());
    addDocInteractive(row->declineButton());
    m_doc->addSubview(row);
}

// A friend's row: a tap opens the profile, its toggle puts the friend on the shelf or takes them off, and a
// friend on a shelf of more than one is carried by its grip.
void TogetherHubView::addFriendRow(const FriendItem& item, bool carriable, double y)
{
    std::weak_ptr<kit::View> weak = weak_from_this();
    const auto self = [weak] { return std::static_pointer_cast<TogetherHubView>(weak.lock()); };
    // Calling an empty std::function throws, so without a head source the row gets no image.
    auto row = FriendRowView::create(
        item, m_headToken ? m_headToken(item.index) : std::nullopt, docWidth, carriable);
    row->setFrameOrigin({ 0, y });
    row->onTap = [self, index = item.index] {
        auto hub = self();
        if (hub && hub->onOpenProfile)
            hub->onOpenProfile(index);
    };
    // The wanted state is fixed when the row is built: a friend now on the shelf asks for false.
    // It turns round only after a configure() with the new state.
    row->onToggleShelf = [self, index = item.index, on = !item.onShelf] {
        auto hub = self();
        if (hub && hub->onSetOnShelf)
            hub->onSetOnShelf(index, on);
    };
    // The test is pinnable, not carriable, so a lone shelf friend is registered too and
    // shelfRows() stays complete.
    if (item.pinnable) {
        std::weak_ptr<FriendRowView> weakRow = row;
        // The handler is stored in the row itself, so a strong pointer to the row would keep it
        // alive forever.
        row->onCarryBegan = [self, weakRow] {
            auto hub = self();
            if (auto carried = weakRow.lock(); hub && carried)
                hub->beginCarry(carried);
        };
        row->onCarryMoved = [self](double dy) {
            if (auto hub = self())
                hub->m_carrier.moved(dy);
        };
        row->onCarryEnded = [self] {
            if (auto hub = self())
                hub->endCarry();
        };
        // Rows must reach the carrier from top to bottom, each with its resting y;
        // buildFriendsDoc() calls in that order.
        m_carrier.addRow(row, y);
    }
    // The buttons go in before their row because the first match wins; the other way round the row
    // would swallow their clicks.
    for (const auto& button : row->arrowButtons)
        addDocInteractive(button);
    addDocInteractive(row);
    m_doc->addSubview(row);
}

// "найти друзей", or the owner's own request waiting for an answer.
double TogetherHubView::addFriendsFooter(double y)
{
    std::weak_ptr<kit::View> weak = weak_from_this();
    const auto self = [weak] { return std::static_pointer_cast<TogetherHubView>(weak.lock()); };
    // While a request waits, the add row is replaced by plain text that takes no clicks.
    if (!m_pendingHandle) {
        auto add = AddFriendRowView::create(docWidth);
        add->setFrameOrigin({ 0, y });
        add->onTap = [self] {
            auto hub = self();
            if (hub && hub->onAddFriend)
                hub->onAddFriend();
        };
        addDocInteractive(add);
        m_doc->addSubview(add);
        return y + add->frame().height();
    }
    auto waiting = roundedLabel(
        "ждём " + *m_pendingHandle + "…", 11, kit::FontWeight::medium, kit::Color::white(0.55));
    waiting->setFrameOrigin({ 14, y + 8 });
    m_doc->addSubview(waiting);
    return y + waiting->frame().height() + 8;
}

double TogetherHubView::buildTogetherDoc(double y)
{
    std::weak_ptr<kit::View> weak = weak_from_this();
    const auto self = [weak] { return std::static_pointer_cast<TogetherHubView>(weak.lock()); };
    const bool anyAlive = std::ranges::any_of(m_friends, &FriendItem::alive);

    if (m_scene || !m_otherPairs.empty()) {
        sectionLabel("вместе сейчас", y);
        y += 16;
        if (m_scene)
            y = buildSceneRow(*m_scene, y);
    }
    for (const auto& line : m_otherPairs) {
        auto label = roundedLabel(line, 11, kit::FontWeight::medium, kit::Color::white(0.55));
        label->setLineBreakMode(kit::LineBreakMode::truncatingTail);
        label->setFrame({ 10, y, docWidth - 20, 14 });
        m_doc->addSubview(label);
        y += 17;
    }
    // The gap is added here for the pair lines; buildSceneRow() already includes its own 6 points.
    if (!m_otherPairs.empty())
        y += 8;

    sectionLabel("позвать", y);
    y += 16;

    // While an invitation waits, the tab ends here without heads or pills, so no second one can be
    // sent from it.
    if (m_pendingName) {
        auto waiting = roundedLabel(
            "ждём " + *m_pendingName + "…", 11, kit::FontWeight::medium, kit::Color::white(0.55));
        waiting->setFrameOrigin({ 10, y });
        m_doc->addSubview(waiting);
        return y + waiting->frame().height();
    }

    // Heads that do not fit the width go on to a new line, so every friend can be picked; the pills
    // move down with them.
    double x = 8;
    int pickLine = 0;
    for (const auto& item : m_friends) {
        // The limit is 290 - 4 = 286. Eight heads fit, the last ending at 8 + 7 * 33 + 26 = 265;
        // the ninth would end at 298 and wraps. The x > 8 test keeps a line from being left empty.
        if (x > 8 && x + kPick > docWidth - 4) {
            ++pickLine;
            x = 8;
        }
        auto pick = HeadPickView::create(
            item, m_headToken ? m_headToken(item.index) : std::nullopt, m_selectedFriend == item.index);
        pick->setFrameOrigin({ x, y + kPickPitch * pickLine });
        // A pick repaints the heads in place instead of rebuilding, so the tapped view outlives
        // its own handler and the list does not jump.
        pick->onTap = [self, index = item.index] {
            auto hub = self();
            if (!hub)
                return;
            hub->m_selectedFriend = index;
            hub->refreshSelection();
        };
        // Heads of friends who are not alive are drawn but left out of the click list.
        if (item.alive)
            addDocInteractive(pick);
        m_doc->addSubview(pick);
        x += kPickPitch;
    }
    const double pillsTop = y + 30 + kPickPitch * pickLine;

    x = 6;
    int line = 0;
    // `unlocks` is read during the build, so a change to it shows at the next configure().
    for (const auto& activity : TogetherActivity::available(unlockKeys(unlocks))) {
        auto pill = ActivityPillView::create(activity, anyAlive);
        const double pillWidth = pill->frame().width();
        if (x > 6 && x + pillWidth > docWidth - 4) {
            ++line;
            x = 6;
        }
        pill->setFrameOrigin({ x, pillsTop + kPillLinePitch * line });
        // The friend is looked up at the tap, not at the build, so a head picked in between
        // counts.
        pill->onTap = [self, activity] {
            auto hub = self();
            if (hub && hub->m_selectedFriend && hub->onInvite)
                hub->onInvite(*hub->m_selectedFriend, activity);
        };
        if (anyAlive)
            addDocInteractive(pill);
        m_doc->addSubview(pill);
        x += pillWidth + 6;
    }
    // One line of pills takes 20 points, two take 6 + 40 = 46. With no pills the height of one
    // line is still kept.
    return pillsTop + 6 * line + kPillHeight * (line + 1);
}

double TogetherHubView::buildSceneRow(const SceneInfo& scene, double y)
{
    const double rowWidth = docWidth - 12;
    auto row = kit::View::create({ 6, y, rowWidth, kSceneRowHeight });
    // May be 0: the loop below tests the index before lowering it, so it runs no step and the
    // unsigned index is not used after wrapping.
    const auto count = scene.members.size();
    // The first member lies on top where the heads overlap.
    for (size_t i = count; i-- > 0;) {
        auto head = kit::Layer::create();
        head->setName("hub.scene.head");
        head->setAnchorPoint({ 0, 0 });
        head->setBounds({ 0, 0, 22, 22 });
        // Heads are 22 wide and 14 apart, starting at x 2, 16, 30, so neighbours overlap by 8. The
        // zero anchor point makes the position mean the corner.
        head->setPosition({ 2 + 14 * static_cast<double>(i), 2 });
        head->setCornerRadius(11);
        head->setBorderColor(kit::Color::white(0.25));
        head->setBorderWidth(1);
        hub::fillHead(*head, m_headToken ? m_headToken(scene.members[i]) : std::nullopt);
        if (i > 0)
            head->setOpacity(0.85);
        row->layer()->addSublayer(head);
    }
    // Starts 7 points after the last head: for two members it ends at 38 and the text begins at
    // 45. Taking at least 1 keeps the unsigned subtraction from wrapping when there are no
    // members.
    const double textX = 14 * static_cast<double>(std::max<size_t>(count, 1) - 1) + 31;
    auto title = roundedLabel(scene.title, 11, kit::FontWeight::medium, kit::Color::white(0.9));
    title->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    const kit::Size natural = title->frame().size;
    // With two members and the owner, 278 - 45 - 52 - 6 leaves 175. The 52 covers the leave button
    // and its 2-point margin; the floor of 0 avoids a negative width when many heads fill the row.
    const double cap = std::max(0.0, rowWidth - textX - (scene.includesOwner ? 52 : 0) - 6);
    title->setFrame(
        { textX, (kSceneRowHeight - natural.height) / 2, std::min(natural.width, cap), natural.height });
    row->addSubview(title);
    if (scene.includesOwner) {
        auto leave = LeaveButtonView::create();
        leave->setFrameOrigin({ rowWidth - 50 - 2, 3 });
        std::weak_ptr<kit::View> weak = weak_from_this();
        leave->onTap = [weak] {
            auto hub = std::static_pointer_cast<TogetherHubView>(weak.lock());
            if (hub && hub->onLeave)
                hub->onLeave();
        };
        row->addSubview(leave);
        addDocInteractive(leave);
    }
    m_doc->addSubview(row);
    return y + kSceneRowHeight + 6;
}

void TogetherHubView::buildTabBar(Tab active)
{
    std::weak_ptr<kit::View> weak = weak_from_this();
    const std::pair<Tab, const char*> segments[]
        = { { Tab::friends, "Друзья" }, { Tab::together, "Вместе" } };
    // Centres the pair: two segments of 84 and a gap of 4 make 172, and (300 - 172) / 2 is 64.
    double x = 64;
    for (const auto& [tab, title] : segments) {
        auto segment = TabSegmentView::create(title, tab == active, 84);
        segment->setFrameOrigin({ x, 0 });
        segment->onTap = [weak, tab] {
            auto hub = std::static_pointer_cast<TogetherHubView>(weak.lock());
            // The hub does not switch by itself: the shelf answers with a rebuild for the new tab.
            if (hub && tab != hub->m_tab && hub->onSwitchTab)
                hub->onSwitchTab(tab);
        };
        m_tabBarHost->addSubview(segment);
        x += 84 + 4;
    }
    // The same button is placed again on each rebuild, so its handler from build() stays in force.
    m_closeButton->setFrameOrigin({ 266, -1 });
    m_tabBarHost->addSubview(m_closeButton);
}

void TogetherHubView::refreshSelection()
{
    for (const auto& view : m_doc->subviews()) {
        // The document also holds labels and pills, which the cast skips; on the friends tab it
        // finds nothing to change.
        if (auto* pick = dynamic_cast<HeadPickView*>(view.get()))
            pick->setSelected(m_selectedFriend && *m_selectedFriend == pick->item().index);
    }
}

// ---- Notice ----

void TogetherHubView::showNotice(const std::string& text)
{
    // An older timer would cut the new text short: a notice set 4 s after another would vanish
    // after 2 s instead of 6.
    if (m_noticeWork) {
        m_noticeWork->cancel();
        m_noticeWork.reset();
    }
    m_notice->setText(text);
    m_noticeBox->setHidden(text.empty());
    if (text.empty())
        return;
    layoutNotice();
    std::weak_ptr<kit::View> weak = weak_from_this();
    // The timer ends through showNotice() with an empty text, so m_noticeWork is cleared on that
    // path too.
    m_noticeWork = core::MainQueue::main().asyncAfter(kNoticeLife, [weak] {
        if (auto hub = std::static_pointer_cast<TogetherHubView>(weak.lock()))
            hub->showNotice({});
    });
}

void TogetherHubView::layoutNotice()
{
    const kit::Size fitted = m_notice->fittingSize();
    // A text 100 wide gets a pill of 120 at x 90; a very long one stops at 276, at x 12.
    const double noticeWidth = std::min(fitted.width + 20, kNoticeMaxWidth);
    m_noticeBox->setFrame({ (width - noticeWidth) / 2, 5, noticeWidth, fitted.height + 8 });
    m_notice->setFrame({ 0, 4, noticeWidth, fitted.height });
}

// ---- Showing and hiding ----

void TogetherHubView::show(kit::Point origin)
{
    // An open hub is still moved, but the reveal is not played again.
    setFrameOrigin(origin);
    if (m_isShown)
        return;
    m_isShown = true;
    setHidden(false);
    setAlpha(1);
    revealPopup(*this);
}

void TogetherHubView::hide()
{
    // Comes before the shown test, so a carry is dropped even if the hub is already hidden.
    cancelCarry();
    if (!m_isShown)
        return;
    // Cleared before the fade, so isShown() is false at once and a show() during the fade can be
    // told apart when it ends.
    m_isShown = false;
    m_stickyHeight = 0;
    showNotice({});
    std::weak_ptr<kit::View> weak = weak_from_this();
    kit::ViewAnimationGroup::run(
        0.12, [this] { setAlpha(0); },
        [weak] {
            auto hub = std::static_pointer_cast<TogetherHubView>(weak.lock());
            // A hub shown again while it faded stays.
            if (hub && !hub->m_isShown)
                hub->setHidden(true);
        });
}

// The point is in the hub's own coordinates. The result is not owned: the next configure() may
// destroy the view, so it should not be stored.
kit::View* TogetherHubView::interactiveView(kit::Point point)
{
    for (const auto& view : m_interactives) {
        if (!view->superview())
            continue;
        const kit::Point local = view->convertPointFromView(point, this);
        // Friend rows lie 3 apart and each reaches 2 beyond its edge, so both can match in the
        // gap; the one added earlier wins.
        if (view->bounds().insetBy(-kSlop, -kSlop).contains(local))
            return view.get();
    }
    // Scrolling works anywhere over the list.
    if (m_scroll->frame().contains(point))
        return m_scroll.get();
    return nullptr;
}

// ---- Carry ----

void TogetherHubView::cancelCarry()
{
    m_carrier.cancel();
}

void TogetherHubView::beginCarry(const std::shared_ptr<FriendRowView>& row)
{
    m_carrier.begin(row);
}

void TogetherHubView::endCarry()
{
    // Holds the hub through both callbacks, whatever they release.
    auto self = shared_from_this();
    // The carry ends before any callback runs, so a configure() called from one does not find it
    // still under way.
    const auto drop = m_carrier.end();
    if (!drop)
        return;
    // Without a new rank no reorder is reported. With one, the order is reported first, so
    // onCarryFinished can count on it having been handed over.
    if (drop->movedTo && onReorderFriend)
        onReorderFriend(drop->friendIndex, *drop->movedTo);
    if (onCarryFinished)
        onCarryFinished();
}

} // namespace vidar
