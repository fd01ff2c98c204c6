/*
 * Answers which overlays are shown and how far they reach, and closes the ones that conflict with
 * an opening. Nothing about visibility is stored: each query calls the callbacks registered
 * through add(), so the answers follow the views at that moment. Opening and closing go out
 * through the delegate, with closeFor() walking one of the ordered lists below. The scrim methods
 * share the drop, which stretches the cover downwards and shifts the profile's hole to match.
 */
#include "shelf/OverlayStack.h"

#include "panels/ProfileScrim.h"

#include <algorithm>
#include <limits>

namespace vidar {

namespace {

using Kind = OverlayKind;

// The message composer goes first: its hidden callback clears the catcher and its friend. The other
// steps close what cannot stay open beside the overlay that opens.
constexpr Kind kFriendSearch[] = { Kind::composer, Kind::profile, Kind::studio, Kind::settings, Kind::history,
    Kind::unread, Kind::nowComposer, Kind::hub, Kind::pingStrip, Kind::picker };
constexpr Kind kInvite[] = { Kind::composer, Kind::profile, Kind::studio, Kind::settings, Kind::history,
    Kind::unread, Kind::nowComposer, Kind::hub, Kind::friendSearch, Kind::pingStrip, Kind::picker };
constexpr Kind kOwnerProfile[] = { Kind::composer, Kind::friendSearch, Kind::history, Kind::unread,
    Kind::nowComposer, Kind::hub, Kind::studio, Kind::settings, Kind::pingStrip };
// A friend's profile leaves the history, the unread panel and the now composer open beside it.
constexpr Kind kFriendProfile[]
    = { Kind::composer, Kind::hub, Kind::studio, Kind::settings, Kind::friendSearch, Kind::pingStrip };
// The composer of a sub-panel closes last: its hidden callback clears what the opening sets again.
constexpr Kind kSubPanel[] = { Kind::profile, Kind::history, Kind::unread, Kind::nowComposer, Kind::hub,
    Kind::studio, Kind::settings, Kind::friendSearch, Kind::pingStrip, Kind::picker, Kind::composer };
// The profile, the friend search and the picker are not listed, so they stay open beside the
// composer.
constexpr Kind kComposer[] = { Kind::history, Kind::unread, Kind::nowComposer, Kind::hub, Kind::studio,
    Kind::settings, Kind::pingStrip };
constexpr Kind kUnread[] = { Kind::composer, Kind::profile, Kind::studio, Kind::settings, Kind::hub,
    Kind::friendSearch, Kind::pingStrip, Kind::picker, Kind::history };
constexpr Kind kHistory[] = { Kind::composer, Kind::profile, Kind::studio, Kind::settings, Kind::nowComposer,
    Kind::hub, Kind::friendSearch, Kind::unread };
constexpr Kind kNowComposer[] = { Kind::composer, Kind::profile, Kind::studio, Kind::settings, Kind::history,
    Kind::hub, Kind::friendSearch, Kind::unread };
constexpr Kind kStudio[] = { Kind::composer, Kind::profile, Kind::settings, Kind::history, Kind::unread,
    Kind::nowComposer, Kind::hub, Kind::pingStrip };
constexpr Kind kSettings[] = { Kind::composer, Kind::profile, Kind::history, Kind::unread, Kind::nowComposer,
    Kind::hub, Kind::studio, Kind::pingStrip };

// The hub leaves the card sub-panels alone: they close it when they open.
constexpr Kind kHub[] = { Kind::composer, Kind::profile, Kind::studio, Kind::settings, Kind::friendSearch,
    Kind::history, Kind::unread, Kind::nowComposer };

} // namespace

// The spans view static arrays, so they stay valid for the whole run. No list names the invite,
// the invite join or the banner, so closeFor() leaves those three open whatever opens.
std::span<const OverlayKind> OverlayStack::excludedBy(Opening opening)
{
    switch (opening) {
    case Opening::friendSearch:
        return kFriendSearch;
    case Opening::invite:
        return kInvite;
    case Opening::ownerProfile:
        return kOwnerProfile;
    case Opening::friendProfile:
        return kFriendProfile;
    case Opening::subPanel:
        return kSubPanel;
    case Opening::composer:
        return kComposer;
    case Opening::unread:
        return kUnread;
    case Opening::history:
        return kHistory;
    case Opening::nowComposer:
        return kNowComposer;
    case Opening::studio:
        return kStudio;
    case Opening::settings:
        return kSettings;
    case Opening::hub:
        return kHub;
    }
    // Reached only by a value outside the enumeration; an empty list closes nothing.
    return {};
}

void OverlayStack::add(Kind kind, std::function<bool()> isShown, std::function<kit::Rect()> reach)
{
    // The kind's number is the index, so kOverlayKindCount has to grow with the enumeration.
    // Registering a kind again replaces its entry. isShown must hold a callable, since the queries
    // call it unchecked, while an empty reach is allowed.
    m_entries[static_cast<size_t>(kind)] = Entry { .isShown = std::move(isShown), .reach = std::move(reach) };
}

const OverlayStack::Entry* OverlayStack::entry(Kind kind) const
{
    const auto& slot = m_entries[static_cast<size_t>(kind)];
    // Null stands for a kind that was not registered, which isOpen() then reports as closed.
    return slot ? &*slot : nullptr;
}

bool OverlayStack::isOpen(Kind kind) const
{
    const Entry* found = entry(kind);
    return found && found->isShown();
}

bool OverlayStack::anyOpen(Kinds kinds) const
{
    for (size_t i = 0; i < kOverlayKindCount; ++i) {
        const auto kind = static_cast<Kind>(i);
        if (kinds.contains(kind) && isOpen(kind))
            return true;
    }
    return false;
}

bool OverlayStack::anyHolds(Kinds kinds, kit::Point point, double slop) const
{
    for (size_t i = 0; i < kOverlayKindCount; ++i) {
        const auto kind = static_cast<Kind>(i);
        const Entry* found = entry(kind);
        if (!kinds.contains(kind) || !found || !found->reach || !found->isShown())
            continue;
        // A negative inset grows the frame: with a slop of 4, one spanning 10 to 20 counts as 6 to
        // 24.
        if (found->reach().insetBy(-slop, -slop).contains(point))
            return true;
    }
    return false;
}

void OverlayStack::closeFor(Opening opening)
{
    // Each step is asked afresh: closing one overlay may close another on the way.
    for (Kind kind : excludedBy(opening)) {
        // The test keeps the delegate's promise that closeOverlay() is called only for a shown
        // overlay.
        if (isOpen(kind))
            m_delegate.closeOverlay(kind);
    }
}

void OverlayStack::toggle(Kind kind)
{
    // This does not run closeFor(); closing what conflicts with the opening is left to the caller
    // or the delegate.
    if (isOpen(kind))
        m_delegate.closeOverlay(kind);
    else
        m_delegate.openOverlay(kind);
}

std::optional<OverlayStack::Reach> OverlayStack::reach() const
{
    // The top starts at 0, so it is not reported lower even when the shown frames end below the
    // scene's bottom edge. The bottom starts at the largest double, so the first frame replaces
    // it. Frames spanning 40 to 300 and -25 to 120 give a bottom of -25 and a top of 300.
    double top = 0;
    double bottom = std::numeric_limits<double>::max();
    bool any = false;
    for (const auto& slot : m_entries) {
        if (!slot || !slot->reach || !slot->isShown())
            continue;
        const kit::Rect rect = slot->reach();
        top = std::max(top, rect.maxY());
        bottom = std::min(bottom, rect.minY());
        any = true;
    }
    // Without this the starting values would pass for a real reach.
    if (!any)
        return std::nullopt;
    return Reach { bottom, top };
}

void OverlayStack::setScrims(std::shared_ptr<ProfileScrim> catcher, std::shared_ptr<ProfileScrim> profile)
{
    m_actionScrim = std::move(catcher);
    m_profileScrim = std::move(profile);
}

kit::Rect OverlayStack::cover(kit::Size sceneSize) const
{
    // The upper edge stays at the scene's height: for a scene 600 high and a drop of 40, the cover
    // starts at -40 and is 640 high.
    return { 0, -m_drop, sceneSize.width, sceneSize.height + m_drop };
}

void OverlayStack::showScrim(ProfileScrim& scrim, kit::Size sceneSize) const
{
    // The frame is set before showing because fitScrims() skips hidden scrims, so a hidden one may
    // still have the frame of an earlier size or drop.
    scrim.setFrame(cover(sceneSize));
    scrim.setHidden(false);
}

void OverlayStack::fitScrims(kit::Size sceneSize, double holeRadius) const
{
    const kit::Rect rect = cover(sceneSize);
    if (m_actionScrim && !m_actionScrim->isHidden())
        m_actionScrim->setFrame(rect);
    if (m_profileScrim && !m_profileScrim->isHidden())
        m_profileScrim->setFrame(rect);
    // The scrim's own coordinates start `drop` under the scene's.
    std::optional<kit::Rect> hole;
    // With a drop of 40, a hole at y 100 in the scene lies at y 140 in the scrim.
    if (m_profileHole)
        hole = m_profileHole->offsetBy(0, m_drop);
    // Unlike the frame, the hole is passed on even while the scrim is hidden, and as none when no
    // hole is set.
    if (m_profileScrim)
        m_profileScrim->setHole(hole, holeRadius);
}

} // namespace vidar
