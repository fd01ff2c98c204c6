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
} // namespace

std::optional<std::string> ShelfSceneView::normalizedHandle(const std::optional<std::string>& handle)
{
    return ShelfPeople::normalizedHandle(handle);
}

// ---- The head studio ----

void ShelfSceneView::openStudio(StudioMode mode, bool returnToProfile)
{
    closeExcluded(OverlayStack::Opening::studio);

    m_studioReturnsToProfile = returnToProfile;
    m_panels.headStudio->setMode(mode);
    m_panels.headStudio->setLook(ownerProfileData().appearance);
    m_panels.headStudio->setHeightCap(popoverHeightCap());
    m_panels.headStudio->setEditedName(ownerProfileData().name);
    m_panels.headStudio->setEditedHandle(ownerProfileData().handle);
    m_panels.headStudio->setEditedTagline(ownerProfileData().tagline);
    m_panels.headStudio->setEditedTags(ownerProfileData().tags);
    if (mode == StudioMode::appearance)
        m_panels.headStudio->layoutAppearance();
    else
        m_panels.headStudio->layoutIdentity(false);

    const kit::Size size = m_panels.headStudio->frame().size;
    const double x = std::max(studioOriginX() + Tokens::Layout::studioW - size.width, 4.0);
    m_panels.headStudio->show({ x, popoverY(size.height) });
    syncOverlayPanel();
    if (m_panels.studioCard->engaged() != StudioCardView::Zone::head)
        m_panels.studioCard->setEngaged(StudioCardView::Zone::head);
    dropCardHover();
}

void ShelfSceneView::backFromStudio()
{
    // Nothing of the edit is kept: the next opening loads the studio afresh.
    if (m_panels.headStudio->isShown()) {
        m_panels.headStudio->hide();
        syncOverlayPanel();
        releaseOwnerEngagement();
    }
    if (m_studioReturnsToProfile)
        openOwnerProfile();
}

void ShelfSceneView::saveAppearance(const OwnerAppearance& look)
{
    m_people->saveOwnerLook(look, m_panels.headStudio->editedName(), m_panels.headStudio->editedHandle(),
        m_panels.headStudio->editedTags());
    if (onSaveAppearance)
        onSaveAppearance(look);
    setOwnerTagline(m_panels.headStudio->editedTagline());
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

    m_panels.settingsView->configure(ownerProfileData().settings);
    const double width = frame().size.width;
    const double x = std::min(width - (kSettingsWidth + 4),
        std::max(studioOriginX() + Tokens::Layout::studioW - kSettingsWidth, 4.0));
    m_panels.settingsView->show({ x, popoverY(m_panels.settingsView->frame().size.height) });
    syncOverlayPanel();
    if (m_panels.studioConsole->engaged() != StudioConsoleView::Cell::settings)
        m_panels.studioConsole->setEngaged(StudioConsoleView::Cell::settings);
    dropCardHover();
}

void ShelfSceneView::closeSettings()
{
    if (!m_panels.settingsView->isShown())
        return;
    m_panels.settingsView->hide();
    syncOverlayPanel();
    releaseOwnerEngagement();
}

void ShelfSceneView::setSetting(SettingsView::Toggle toggle, bool on)
{
    using Toggle = SettingsView::Toggle;
    AppSettings settings = m_people->owner().settings;
    switch (toggle) {
    case Toggle::presence:
        settings.showPresence = on;
        break;
    case Toggle::events:
        settings.showEvents = on;
        break;
    case Toggle::quietHours:
        settings.quietHours = on;
        break;
    case Toggle::alwaysOnTop:
        settings.alwaysOnTop = on;
        // The window's level follows the switch at once, before the profile is saved.
        if (onAlwaysOnTopChanged)
            onAlwaysOnTopChanged(on);
        break;
    case Toggle::compact:
        // Compact mode stores the setting and reports the profile itself.
        setCompactMode(on);
        return;
    case Toggle::showTogether:
        settings.showTogether = on;
        break;
    case Toggle::notifications:
        settings.systemNotifications = on;
        break;
    }
    m_people->updateSettings(settings);
}

void ShelfSceneView::ownerSettingsChanged()
{
    // Every settings change is the owner's to save.
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
}

// ---- The owner's identity and profile ----

void ShelfSceneView::setOwnerTagline(const std::optional<std::string>& tagline)
{
    m_people->setOwnerTagline(tagline);
}

void ShelfSceneView::ownerTaglineChanged()
{
    if (m_panels.profileView->isShown() && profileIsOwner())
        configureOwnerProfileView();
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
}

void ShelfSceneView::setOwnerIdentity(const std::optional<std::string>& name,
    const std::optional<std::string>& handle, std::vector<std::string> tags)
{
    m_people->setOwnerIdentity(name, handle, std::move(tags));
}

void ShelfSceneView::ownerIdentityChanged()
{
    if (m_panels.profileView->isShown() && profileIsOwner())
        configureOwnerProfileView();
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
}

void ShelfSceneView::applyOwnerAppearance(const OwnerAppearance& look)
{
    m_people->applyOwnerAppearance(look);
}

void ShelfSceneView::ownerAppearanceChanged()
{
    refreshOwnerRig();
}

void ShelfSceneView::applyOwnerProfile(const OwnerProfileData& profile)
{
    m_people->applyOwnerProfile(profile);
}

void ShelfSceneView::ownerProfileApplied(const OwnerProfileData& before)
{
    // The window level and compact mode belong to the shell and the layout; they are not re-applied.
    const OwnerProfileData& profile = ownerProfileData();
    const bool demo = profile.settings.demoPending && !profile.settings.demoDismissed;
    if (demo != demoShown()) {
        m_demoShown = demo;
        relayout(false);
    }
    // The pinned order takes effect after the demo card's layout pass, as a change of the feed.
    if (profile.pinnedOrder != before.pinnedOrder)
        reprojectFeedOrder(false);
    if (onOwnerMoodChanged)
        onOwnerMoodChanged(ownerMood());

    refreshOwnerRig();
    updateStudioCaption();
    studioCaption()->setFrameOrigin(studioCaptionOrigin());
    if (m_panels.profileView->isShown() && profileIsOwner())
        configureOwnerProfileView();
}

// ---- What other features store in the owner's record ----

void ShelfSceneView::storeCompact(bool compact)
{
    m_people->storeCompact(compact);
}

void ShelfSceneView::storePinnedOrder(const std::vector<core::Uuid>& order)
{
    m_people->storePinnedOrder(order);
}

void ShelfSceneView::storeDemoPending(bool pending)
{
    m_people->storeDemoPending(pending);
}

void ShelfSceneView::storeDemoDismissed()
{
    m_people->storeDemoDismissed();
}

// ---- The owner's profile popover ----

void ShelfSceneView::configureOwnerProfileView()
{
    // An owner who cleared the name on purpose reads in lower case, one who never gave one as "Ты".
    std::optional<std::string> line;
    if (const auto& status = ownerProfileData().nowStatus)
        line = status->fullLine();
    if (!line)
        line = ownerProfileData().status;
    auto& view = *m_panels.profileView;
    // The owner's profile shows no facets and no head of its own: the owner's card is the anchor.
    view.configureOwner(ownerProfileData().name.value_or("Ты"), ownerProfileData().handle.value_or(""),
        ownerProfileData().tagline, ownerProfileData().tags, {}, line, ownerProfileData().dnd, nullptr);

    if (view.isShown())
        repositionProfileCluster();
}

// ---- Compact shortcuts ----

void ShelfSceneView::toggleCompact()
{
    setCompactMode(!ownerProfileData().settings.compact);
}

void ShelfSceneView::peekCompact(std::optional<int64_t> index)
{
    if (ownerProfileData().settings.compact)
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
