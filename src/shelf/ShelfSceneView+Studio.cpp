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

// The owner's actions plate: a stack 256 points wide whose rows fill 232 points with 8-point gaps.
constexpr double kOwnerActionsWidth = 256;
constexpr double kOwnerActionsRowWidth = 232;
constexpr double kOwnerActionsGap = 8;
constexpr double kOwnerHalfButton = 112;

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
    return "@" + trimmed->substr(start);
}

// ---- The head studio ----

void ShelfSceneView::openStudio(StudioMode mode, bool returnToProfile)
{
    hideMessageComposer();
    closeProfile();
    closeSettings();
    closeHistoryIfShown();
    closeUnreadPanel();
    closeNowComposer();
    closeTogetherHubIfShown();
    hidePingStrip();

    m_studioReturnsToProfile = returnToProfile;
    headStudio->setMode(mode);
    headStudio->setLook(m_ownerAppearance);
    headStudio->setHeightCap(popoverHeightCap());
    headStudio->setEditedName(m_ownerName);
    headStudio->setEditedHandle(m_ownerHandle);
    headStudio->setEditedTagline(m_ownerTagline);
    headStudio->setEditedTags(m_ownerTags);
    if (mode == StudioMode::appearance)
        headStudio->layoutAppearance();
    else
        headStudio->layoutIdentity(false);

    const kit::Size size = headStudio->frame().size;
    const double x = std::max(m_studioOriginX + Tokens::Layout::studioW - size.width, 4.0);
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
    m_ownerAppearance = look;
    m_ownerName = trimmedOrNone(headStudio->editedName());
    m_ownerHandle = normalizedHandle(headStudio->editedHandle());
    m_ownerTags = headStudio->editedTags();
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
    hideMessageComposer();
    closeProfile();
    closeHistoryIfShown();
    closeUnreadPanel();
    closeNowComposer();
    closeTogetherHubIfShown();
    closeStudio();
    hidePingStrip();

    settingsView->configure(m_ownerSettings);
    const double width = frame().size.width;
    const double x = std::min(width - (kSettingsWidth + 4),
        std::max(m_studioOriginX + Tokens::Layout::studioW - kSettingsWidth, 4.0));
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
        m_ownerSettings.showPresence = on;
        break;
    case Toggle::events:
        m_ownerSettings.showEvents = on;
        break;
    case Toggle::quietHours:
        m_ownerSettings.quietHours = on;
        break;
    case Toggle::alwaysOnTop:
        m_ownerSettings.alwaysOnTop = on;
        if (onAlwaysOnTopChanged)
            onAlwaysOnTopChanged(on);
        break;
    case Toggle::compact:
        // Compact mode stores the setting and reports the profile itself.
        setCompactMode(on);
        return;
    case Toggle::showTogether:
        m_ownerSettings.showTogether = on;
        break;
    case Toggle::notifications:
        m_ownerSettings.systemNotifications = on;
        break;
    }
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
}

void ShelfSceneView::setNowPrivacy(AppSettings::NowPrivacy privacy)
{
    if (m_ownerSettings.nowPrivacy == privacy)
        return;
    m_ownerSettings.nowPrivacy = privacy;
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
}

// ---- The owner's identity and profile ----

void ShelfSceneView::setOwnerTagline(const std::optional<std::string>& tagline)
{
    auto trimmed = trimmedOrNone(tagline);
    if (trimmed == m_ownerTagline)
        return;
    m_ownerTagline = std::move(trimmed);
    if (profileView->isShown() && m_profileIsOwner)
        configureOwnerProfileView();
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
}

void ShelfSceneView::setOwnerIdentity(const std::optional<std::string>& name,
    const std::optional<std::string>& handle, std::vector<std::string> tags)
{
    m_ownerName = trimmedOrNone(name);
    m_ownerHandle = normalizedHandle(handle);
    m_ownerTags = std::move(tags);
    if (profileView->isShown() && m_profileIsOwner)
        configureOwnerProfileView();
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
}

void ShelfSceneView::applyOwnerAppearance(const OwnerAppearance& look)
{
    m_ownerAppearance = look;
    refreshOwnerRig();
}

void ShelfSceneView::applyOwnerProfile(const OwnerProfileData& profile)
{
    m_ownerProfileBase = profile;
    m_ownerAppearance = profile.appearance;
    m_ownerName = trimmedOrNone(profile.name);
    m_ownerHandle = normalizedHandle(profile.handle);
    m_ownerTagline = trimmedOrNone(profile.tagline);
    m_ownerStatus = trimmedOrNone(profile.status);
    m_ownerTags = profile.tags;
    m_ownerDND = profile.dnd;
    // The window level and compact mode belong to the shell and the layout; they are not re-applied.
    m_ownerSettings = profile.settings;

    const bool demo = profile.settings.demoPending && !profile.settings.demoDismissed;
    if (demo != m_demoShown) {
        m_demoShown = demo;
        relayout(false);
    }
    m_ownerOnboarded = profile.onboarded;
    if (profile.pinnedOrder != m_pinnedOrder) {
        m_pinnedOrder = profile.pinnedOrder;
        reprojectFeedOrder(false);
    }
    const auto& status = profile.nowStatus;
    m_ownerMood = status && status->mood ? NowCatalog::moodBucket(status->mood->key) : std::nullopt;
    if (onOwnerMoodChanged)
        onOwnerMoodChanged(m_ownerMood);

    refreshOwnerRig();
    updateStudioCaption();
    m_studioCaption->setFrameOrigin(studioCaptionOrigin());
    if (profileView->isShown() && m_profileIsOwner)
        configureOwnerProfileView();
}

// ---- The owner's profile popover ----

void ShelfSceneView::configureOwnerProfileView()
{
    auto& view = *profileView;
    view.setOwner();
    view.reset();

    using Plate = ProfileBento::Plate;
    using Action = ProfileView::Action;
    // An owner who cleared the name on purpose reads in lower case, one who never gave one as "Ты".
    const std::string name = m_ownerName ? (m_ownerName->empty() ? "ты" : *m_ownerName) : "Ты";
    view.setPlate(Plate::header, view.headerPlate(name, m_ownerHandle.value_or("")));

    std::optional<std::string> line;
    if (const auto& status = m_ownerProfileBase.nowStatus)
        line = status->fullLine();
    if (!line)
        line = m_ownerStatus;
    view.setPlate(Plate::now, view.ownerNowPlate(line));

    const auto chip = ProfileView::statusChip("не беспокоить", m_ownerDND);
    const double settingsWidth = kOwnerActionsRowWidth - chip.width - kOwnerActionsGap;
    std::vector<ProfileView::Row> rows;
    rows.push_back(ProfileView::controls(
        { chip, ProfileView::ActionButton { "настройки", Action::openSettings, settingsWidth } },
        kOwnerActionsGap, false));
    rows.push_back(ProfileView::controls(
        { ProfileView::ActionButton { "облик", Action::editLook, kOwnerHalfButton },
            ProfileView::ActionButton { "о себе", Action::editProfile, kOwnerHalfButton } },
        kOwnerActionsGap, false));
    view.setPlate(Plate::actions, view.stackPlate(std::move(rows), kOwnerActionsWidth, kOwnerActionsGap));

    view.setPlate(Plate::about, view.aboutPlate(m_ownerTagline, m_ownerTags));
    // The owner has no friends in common with themselves.
    view.setPlate(Plate::mutuals, std::nullopt);

    if (view.isShown())
        repositionProfileCluster();
}

// ---- Compact shortcuts ----

void ShelfSceneView::toggleCompact()
{
    setCompactMode(!m_ownerSettings.compact);
}

void ShelfSceneView::peekCompact(std::optional<int64_t> index)
{
    if (m_ownerSettings.compact)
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
