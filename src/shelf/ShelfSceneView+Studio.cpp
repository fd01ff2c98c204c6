#include "cards/CaptionView.h"
#include "cards/PingStripView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "core/Unicode.h"
#include "kit/Window.h"
#include "kit/services/Panel.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileView.h"
#include "rig/HeadStudioView.h"
#include "shelf/ShelfPanel.h"
#include "shelf/ShelfSceneView.h"

// The owner's own editors: the head studio (look and identity), the settings popover, and the
// profile record every owner change is reported as. A profile that comes from the server is taken
// without being reported back.

namespace vidar {

namespace {
constexpr double kSettingsWidth = 264;

std::optional<std::string> trimmedOrNone(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    auto trimmed = core::trimWhitespaceAndNewlines(*text);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}
} // namespace

std::optional<std::string> ShelfSceneView::normalizedHandle(const std::optional<std::string>& handle)
{
    auto trimmed = trimmedOrNone(handle);
    if (!trimmed)
        return std::nullopt;
    // Exactly one leading "@", whether the owner typed none, one or several.
    const size_t start = trimmed->find_first_not_of('@');
    if (start == std::string::npos)
        return std::nullopt;
    std::string normalized(1, '@');
    normalized.append(*trimmed, start);
    return normalized;
}

// ---- The head studio ----

void ShelfSceneView::openStudio(StudioMode mode, bool returnToProfile)
{
    closeExcluded(OverlayStack::Opening::studio);

    m_studioReturnsToProfile = returnToProfile;
    headStudio->setMode(mode);
    headStudio->setLook(m_owner.appearance);
    headStudio->setHeightCap(popoverHeightCap());
    headStudio->setEditedName(m_owner.name);
    headStudio->setEditedHandle(m_owner.handle);
    headStudio->setEditedTagline(m_owner.tagline);
    headStudio->setEditedTags(m_owner.tags);
    if (mode == StudioMode::appearance)
        headStudio->layoutAppearance();
    else
        headStudio->layoutIdentity(false);

    const kit::Size size = headStudio->frame().size;
    const double x = std::max(studioOriginX() + Tokens::Layout::studioW - size.width, 4.0);
    headStudio->show({ x, popoverY(size.height) });
    syncOverlayPanel();
    if (studioCard->engaged() != StudioCardView::Zone::head)
        studioCard->setEngaged(StudioCardView::Zone::head);
    dropCardHover();
}

void ShelfSceneView::backFromStudio()
{
    // Nothing of the edit is kept: the next opening loads the studio afresh.
    if (headStudio->isShown()) {
        headStudio->hide();
        syncOverlayPanel();
        releaseOwnerEngagement();
    }
    if (m_studioReturnsToProfile)
        openOwnerProfile();
}

void ShelfSceneView::saveAppearance(const OwnerAppearance& look)
{
    m_owner.appearance = look;
    m_owner.name = trimmedOrNone(headStudio->editedName());
    m_owner.handle = normalizedHandle(headStudio->editedHandle());
    m_owner.tags = headStudio->editedTags();
    refreshOwnerRig();
    if (onSaveAppearance)
        onSaveAppearance(look);
    setOwnerTagline(headStudio->editedTagline());
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
    closeStudio();
    if (m_studioReturnsToProfile)
        openOwnerProfile();
}

// ---- Settings ----

void ShelfSceneView::openSettings()
{
    closeExcluded(OverlayStack::Opening::settings);

    settingsView->configure(m_owner.settings);
    const double width = frame().size.width;
    const double x = std::min(width - (kSettingsWidth + 4),
        std::max(studioOriginX() + Tokens::Layout::studioW - kSettingsWidth, 4.0));
    settingsView->show({ x, popoverY(settingsView->frame().size.height) });
    syncOverlayPanel();
    if (studioConsole->engaged() != StudioConsoleView::Cell::settings)
        studioConsole->setEngaged(StudioConsoleView::Cell::settings);
    dropCardHover();
}

void ShelfSceneView::closeSettings()
{
    if (!settingsView->isShown())
        return;
    settingsView->hide();
    syncOverlayPanel();
    releaseOwnerEngagement();
}

void ShelfSceneView::setSetting(SettingsView::Toggle toggle, bool on)
{
    using Toggle = SettingsView::Toggle;
    switch (toggle) {
    case Toggle::presence:
        m_owner.settings.showPresence = on;
        break;
    case Toggle::events:
        m_owner.settings.showEvents = on;
        break;
    case Toggle::quietHours:
        m_owner.settings.quietHours = on;
        break;
    case Toggle::alwaysOnTop:
        m_owner.settings.alwaysOnTop = on;
        if (onAlwaysOnTopChanged)
            onAlwaysOnTopChanged(on);
        break;
    case Toggle::compact:
        // Compact mode stores the setting and reports the profile itself.
        setCompactMode(on);
        return;
    case Toggle::showTogether:
        m_owner.settings.showTogether = on;
        break;
    case Toggle::notifications:
        m_owner.settings.systemNotifications = on;
        break;
    }
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
}

void ShelfSceneView::setNowPrivacy(AppSettings::NowPrivacy privacy)
{
    if (m_owner.settings.nowPrivacy == privacy)
        return;
    m_owner.settings.nowPrivacy = privacy;
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
}

// ---- The owner's identity and profile ----

void ShelfSceneView::setOwnerTagline(const std::optional<std::string>& tagline)
{
    auto trimmed = trimmedOrNone(tagline);
    if (trimmed == m_owner.tagline)
        return;
    m_owner.tagline = std::move(trimmed);
    if (profileView->isShown() && profileIsOwner())
        configureOwnerProfileView();
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
}

void ShelfSceneView::setOwnerIdentity(const std::optional<std::string>& name,
    const std::optional<std::string>& handle, std::vector<std::string> tags)
{
    m_owner.name = trimmedOrNone(name);
    m_owner.handle = normalizedHandle(handle);
    m_owner.tags = std::move(tags);
    if (profileView->isShown() && profileIsOwner())
        configureOwnerProfileView();
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
}

void ShelfSceneView::applyOwnerAppearance(const OwnerAppearance& look)
{
    m_owner.appearance = look;
    refreshOwnerRig();
}

void ShelfSceneView::applyOwnerProfile(const OwnerProfileData& profile)
{
    // The pinned order takes effect after the demo card's layout pass, as a change of the feed.
    auto pinned = m_owner.pinnedOrder;
    m_owner = profile;
    m_owner.pinnedOrder = std::move(pinned);
    m_owner.name = trimmedOrNone(profile.name);
    m_owner.handle = normalizedHandle(profile.handle);
    m_owner.tagline = trimmedOrNone(profile.tagline);
    m_owner.status = trimmedOrNone(profile.status);
    // The window level and compact mode belong to the shell and the layout; they are not re-applied.

    const bool demo = profile.settings.demoPending && !profile.settings.demoDismissed;
    if (demo != demoShown()) {
        m_demoShown = demo;
        relayout(false);
    }
    if (profile.pinnedOrder != m_owner.pinnedOrder) {
        m_owner.pinnedOrder = profile.pinnedOrder;
        reprojectFeedOrder(false);
    }
    const auto& status = profile.nowStatus;
    m_ownerMood = status && status->mood ? NowCatalog::moodBucket(status->mood->key) : std::nullopt;
    if (onOwnerMoodChanged)
        onOwnerMoodChanged(m_ownerMood);

    refreshOwnerRig();
    updateStudioCaption();
    studioCaption()->setFrameOrigin(studioCaptionOrigin());
    if (profileView->isShown() && profileIsOwner())
        configureOwnerProfileView();
}

// ---- What other features store in the owner's record ----

void ShelfSceneView::storeCompact(bool compact)
{
    m_owner.settings.compact = compact;
}

void ShelfSceneView::storePinnedOrder(const std::vector<core::Uuid>& order)
{
    m_owner.pinnedOrder = order;
}

void ShelfSceneView::storeDemoPending(bool pending)
{
    m_owner.settings.demoPending = pending;
}

void ShelfSceneView::storeDemoDismissed()
{
    m_owner.settings.demoDismissed = true;
    m_owner.settings.demoPending = false;
}

// ---- The owner's profile popover ----

void ShelfSceneView::configureOwnerProfileView()
{
    // An owner who cleared the name on purpose reads in lower case, one who never gave one as "Ты".
    std::optional<std::string> line;
    if (const auto& status = m_owner.nowStatus)
        line = status->fullLine();
    if (!line)
        line = m_owner.status;
    auto& view = *profileView;
    // The owner's profile shows no facets and no head of its own: the owner's card is the anchor.
    view.configureOwner(m_owner.name.value_or("Ты"), m_owner.handle.value_or(""), m_owner.tagline,
        m_owner.tags, {}, line, m_owner.dnd, nullptr);

    if (view.isShown())
        repositionProfileCluster();
}

// ---- Compact shortcuts ----

void ShelfSceneView::toggleCompact()
{
    setCompactMode(!m_owner.settings.compact);
}

void ShelfSceneView::peekCompact(std::optional<int64_t> index)
{
    if (m_owner.settings.compact)
        setPeek(index);
}

// ---- Keeping an overlay on screen ----

void ShelfSceneView::nudgeWindowForOverlay(const kit::Rect& rect)
{
    kit::Window* shelfWindow = window();
    auto* content = shelfWindow ? dynamic_cast<ShelfContentView*>(shelfWindow->contentView().get()) : nullptr;
    const ShelfPanel* panel = content ? content->shelfPanel() : nullptr;
    if (!panel)
        return;
    std::optional<kit::Screen> screen = panel->panel().screen();
    if (!screen && panel->screens())
        screen = panel->screens()->mainScreen();
    if (!screen)
        return;
    const kit::Rect current = panel->window().frame();
    const auto shift = ShelfGeometry::overlayNudge(current.origin.x, rect, screen->visibleFrame);
    if (!shift)
        return;
    const kit::Rect moved { { current.origin.x + *shift, current.origin.y }, current.size };
    const kit::Rect clamped = ShelfPanel::clampFrame(
        moved, screen, panel->contentLeftInset(), panel->contentRightInset(), panel->contentBottomInset());
    panel->window().setFrameOrigin(clamped.origin);
}

} // namespace vidar
