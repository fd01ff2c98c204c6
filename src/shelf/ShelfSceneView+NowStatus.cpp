#include "cards/BubbleComposerView.h"
#include "cards/CaptionView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "cards/TimeBadge.h"
#include "core/Unicode.h"
#include "panels/FriendSearchView.h"
#include "panels/HistoryPanelView.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileScrim.h"
#include "panels/ProfileView.h"
#include "rig/KawaiiRig.h"
#include "rig/TickLoop.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"

#include <algorithm>

// The owner's now-status: one entry takes every new status and keeps do-not-disturb, the status line,
// the mood, the recent activities and the owner's card in step with it; and the composer that edits it.

namespace vidar {

namespace {
constexpr size_t kRecentLimit = 5;

std::optional<std::string> activityLine(const std::optional<OwnerNowStatus>& status)
{
    if (!status)
        return std::nullopt;
    return OwnerNowStatus::line(NowElementKind::activity, status->activity);
}

bool isDNDKey(const std::string& key)
{
    return NowCatalog::dndKeys().contains(key);
}
} // namespace

void ShelfSceneView::applyOwnerNowStatus(const std::optional<OwnerNowStatus>& status)
{
    std::optional<OwnerNowStatus> next = status;
    // A first status set under do-not-disturb carries it, so that the stored form and the flag agree.
    if (m_owner.dnd && next && !next->availability && !m_owner.nowStatus)
        next->availability = OwnerNowElement("do_not_disturb");
    if (next == m_owner.nowStatus)
        return;

    if (next && next->availability)
        m_owner.dnd = isDNDKey(next->availability->key);
    m_owner.status = activityLine(next);
    m_ownerMood = next && next->mood ? NowCatalog::moodBucket(next->mood->key) : std::nullopt;
    if (onOwnerMoodChanged)
        onOwnerMoodChanged(m_ownerMood);
    if (next) {
        const std::string& key = next->activity.key;
        std::vector<std::string> keys { key };
        for (const auto& previous : m_recentActivityKeys) {
            if (previous != key && keys.size() < kRecentLimit)
                keys.push_back(previous);
        }
        m_recentActivityKeys = std::move(keys);
    }
    m_owner.nowStatus = next;
    m_owner.nowMigrated = true;

    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
    if (onOwnerNowStatusChanged)
        onOwnerNowStatusChanged(next);

    if (m_studioRig) {
        m_studioRig->set(m_ownerMood.value_or(Mood::neutral));
        m_studioRig->setScene(sceneFamily(cardCount()), Animate::yes);
    }
    const auto& togetherRigs = together()->rigs();
    if (cardCount() < static_cast<int64_t>(togetherRigs.size())
        && togetherRigs[static_cast<size_t>(cardCount())])
        togetherRigs[static_cast<size_t>(cardCount())]->setScene(sceneFamily(cardCount()), Animate::yes);
    markOwnerNowChanged();
    if (profileView->isShown() && profileIsOwner())
        configureOwnerProfileView();
}

void ShelfSceneView::setOwnerDND(bool on)
{
    if (m_owner.dnd == on)
        return;
    m_owner.dnd = on;
    if (auto& status = m_owner.nowStatus) {
        const bool hasDNDKey = status->availability && isDNDKey(status->availability->key);
        if (on && !hasDNDKey)
            status->availability = OwnerNowElement("do_not_disturb");
        else if (!on && hasDNDKey)
            status->availability.reset();
    }
    if (profileView->isShown() && profileIsOwner())
        configureOwnerProfileView();
    updateStudioCaption();
    studioCaption()->setFrameOrigin(studioCaptionOrigin());
    refreshStudioDot();
    if (m_owner.settings.compact)
        reloadMiniStrip();
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
}

void ShelfSceneView::setOwnerActivity(const std::string& key)
{
    OwnerNowStatus next = m_owner.nowStatus.value_or(OwnerNowStatus(OwnerNowElement(key)));
    next.activity = OwnerNowElement(key);
    applyOwnerNowStatus(next);
}

void ShelfSceneView::setOwnerStatus(const std::optional<std::string>& text)
{
    std::optional<std::string> trimmed;
    if (text) {
        if (auto t = core::trimWhitespaceAndNewlines(*text); !t.empty())
            trimmed = std::move(t);
    }
    if (trimmed == m_owner.status)
        return;
    m_owner.status = std::move(trimmed);
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
    markOwnerNowChanged();
    if (profileView->isShown() && profileIsOwner())
        configureOwnerProfileView();
}

std::vector<NowPreset> ShelfSceneView::recentActivities() const
{
    std::vector<std::string> keys;
    if (const auto& status = m_owner.nowStatus)
        keys.push_back(status->activity.key);
    for (const auto& key : m_recentActivityKeys) {
        if (std::ranges::find(keys, key) == keys.end())
            keys.push_back(key);
    }
    // An unknown key still takes one of the places, so the menu never grows past five.
    if (keys.size() > kRecentLimit)
        keys.resize(kRecentLimit);
    std::vector<NowPreset> presets;
    for (const auto& key : keys) {
        if (auto preset = NowCatalog::preset(NowElementKind::activity, key))
            presets.push_back(*preset);
    }
    return presets;
}

bool ShelfSceneView::isGhost() const
{
    const auto& status = m_owner.nowStatus;
    return status && status->availability && NowCatalog::ghostKeys().contains(status->availability->key);
}

std::optional<std::string> ShelfSceneView::ownerActivityLine() const
{
    if (m_owner.dnd)
        return "не беспокоить";
    if (isGhost())
        return "тебя не видно";
    if (auto line = activityLine(m_owner.nowStatus))
        return line;
    if (m_owner.status && !m_owner.status->empty())
        return m_owner.status;
    return std::nullopt;
}

void ShelfSceneView::markOwnerNowChanged()
{
    m_ownerNowAt = now();
    updateStudioCaption();
    studioCaption()->setFrameOrigin(studioCaptionOrigin());
    refreshStudioDot();
    if (m_owner.settings.compact)
        reloadMiniStrip();
}

void ShelfSceneView::refreshOwnerRig()
{
    forgetHeadToken(cardCount());
    const RigStyle style = m_owner.appearance.style();
    auto* kawaii = dynamic_cast<KawaiiRig*>(m_studioRig.get());
    if (kawaii && kawaii->style() == style) {
        kawaii->apply(m_owner.appearance.preset(), Animate::yes);
    } else if (!riveMode()) {
        auto rig = KawaiiRig::create(m_owner.appearance.preset(), style);
        studioCard->host(*rig);
        m_studioRig = rig;
        if (auto clock = tickLoop())
            clock->add(rig);
    }
    if (m_studioRig) {
        m_studioRig->set(m_ownerMood.value_or(Mood::neutral));
        m_studioRig->setScene(sceneFamily(cardCount()), Animate::no);
    }
    // The together card keeps a head of the owner of its own, made with the look of its day: it takes
    // the new look too.
    const OwnerAppearance appearance = m_owner.appearance;
    together()->refreshRig(cardCount(), appearance,
        [appearance] { return KawaiiRig::create(appearance.preset(), appearance.style()); });
    if (m_owner.settings.compact)
        reloadMiniStrip();
}

// ---- The composer ----

void ShelfSceneView::openNowComposer(bool returningToProfile)
{
    closeExcluded(OverlayStack::Opening::nowComposer);

    m_nowComposerReturnsToProfile = returningToProfile;
    overlays().showScrim(*actionScrim(), frame().size);
    nowComposer()->show({ 0, 0 }, m_owner.nowStatus, popoverHeightCap());
    placeNowComposer();
    if (studioConsole->engaged() != StudioConsoleView::Cell::status)
        studioConsole->setEngaged(StudioConsoleView::Cell::status);
    dropCardHover();
}

void ShelfSceneView::placeNowComposer()
{
    const double x = ShelfGeometry::nowComposerX(studioOriginX(), frame().size.width);
    const double y = popoverY(nowComposer()->frame().size.height);
    nowComposer()->setFrameOrigin({ x, y });
    syncOverlayPanel();
    nudgeWindowForOverlay(nowComposer()->frame());
}

void ShelfSceneView::closeNowComposer()
{
    if (!nowComposer()->isShown())
        return;
    // Cleared first, so that the composer's hidden callback does not reopen the owner's profile.
    m_nowComposerReturnsToProfile = false;
    nowComposer()->hide();
    releaseOwnerEngagement();
}

} // namespace vidar
