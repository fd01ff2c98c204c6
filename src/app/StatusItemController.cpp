/*
 * Builds the tray menu once, in the constructor, and ties its clickable items to the methods here.
 * An item that stands for a value carries it as its represented object, and the action reads it
 * back from the sender. The actions drive the shelf window, the placement or the tick loop
 * directly, or call an application callback if one is set. When a refreshed menu is about to open,
 * menuNeedsUpdate first lets the application update the public state, then derives titles and
 * check marks from it; only the status submenu is refilled from scratch.
 */
#include "app/StatusItemController.h"

#include "kit/services/Menu.h"
#include "kit/services/Panel.h"
#include "kit/services/StatusItem.h"
#include "shelf/ScreenPlacement.h"
#include "shelf/ShelfPanel.h"

#include <algorithm>
#include <cstdio>
#include <ranges>

namespace vidar {

namespace {

// Marks a string object as an activity. Positions and profiles also store plain strings, so
// menuNeedsUpdate needs the prefix to tell an activity from a profile name.
constexpr const char* kActivityPrefix = "activity:";

struct TimescaleChoice {
    const char* title;
    double timescale;
};
// menuNeedsUpdate compares these with mockTimescale by exact equality, so a scale that is not in
// the table leaves every entry unchecked.
constexpr TimescaleChoice kTimescales[] {
    { "1× (реальное время)", 1 },
    { "10×", 10 },
    { "60× (минута в секунду)", 60 },
};

// Returns null when the item carries no string. The pointer refers into the item's own object, so
// it must not be kept after that object changes.
const std::string* stringObject(const kit::MenuItem& item)
{
    return std::get_if<std::string>(&item.representedObject());
}

// The measured rate keeps one decimal and the target none: 29.94 and 30 give "advance: 29.9/с ·
// цель 30".
std::string rateLine(double measured, double target)
{
    char text[96];
    std::snprintf(text, sizeof text, "advance: %.1f/с · цель %.0f", measured, target);
    return text;
}

} // namespace

StatusItemController::StatusItemController(std::unique_ptr<kit::StatusItem> statusItem, ShelfPanel& panel,
    ScreenPlacement& placement, std::shared_ptr<TickLoop> tickLoop, std::function<void()> quit)
    : m_statusItem(std::move(statusItem))
    , m_panel(panel)
    , m_placement(placement)
    , m_tickLoop(std::move(tickLoop))
    , m_menu(kit::Menu::create())
{
    m_statusItem->setSymbol("person.2", "Vidar");
    // The menu lives as long as the controller (the status item holds it and dies with it), so the
    // actions may hold the controller plainly.
    auto act = [this](void (StatusItemController::*action)()) {
        return [this, action](kit::MenuItem&) { (this->*action)(); };
    };
    auto actWith = [this](void (StatusItemController::*action)(const kit::MenuItem&)) {
        return [this, action](kit::MenuItem& sender) { (this->*action)(sender); };
    };
    // Applied to the main menu and to the status, timescale and profile submenus. The positions
    // submenu is left out because it shows no check marks.
    auto delegated = [this](const std::shared_ptr<kit::Menu>& menu) {
        menu->onNeedsUpdate = [this](kit::Menu& opening) { menuNeedsUpdate(opening); };
    };
    delegated(m_menu);

    m_toggleItem = kit::MenuItem::create("Скрыть полку", act(&StatusItemController::toggleShelf));
    m_menu->addItem(m_toggleItem);
    m_compactItem = kit::MenuItem::create("Компактный режим", act(&StatusItemController::toggleCompact));
    m_menu->addItem(m_compactItem);

    auto positions = kit::Menu::create();
    for (const auto preset : ScreenPlacement::allPresets) {
        auto item = kit::MenuItem::create(
            std::string(ScreenPlacement::titleRU(preset)), actWith(&StatusItemController::applyPreset));
        item->setRepresentedObject(std::string(ScreenPlacement::rawValue(preset)));
        positions->addItem(item);
    }
    auto position = kit::MenuItem::create("Положение");
    position->setSubmenu(positions);
    m_menu->addItem(position);
    m_menu->addItem(kit::MenuItem::separator());

    m_statusMenu = kit::Menu::create();
    delegated(m_statusMenu);
    // Fills the submenu from the default state now; each later opening fills it again.
    rebuildStatusMenu();
    auto status = kit::MenuItem::create("Статус");
    status->setSubmenu(m_statusMenu);
    m_menu->addItem(status);
    m_menu->addItem(kit::MenuItem::separator());

    auto timescales = kit::Menu::create();
    delegated(timescales);
    for (const auto& choice : kTimescales) {
        auto item = kit::MenuItem::create(choice.title, actWith(&StatusItemController::setMockTimescale));
        item->setRepresentedObject(choice.timescale);
        timescales->addItem(item);
    }
    auto mockLife = kit::MenuItem::create("Мок-жизнь");
    mockLife->setSubmenu(timescales);
    m_menu->addItem(mockLife);

    auto profiles = kit::Menu::create();
    delegated(profiles);
    // Carries no represented object, so menuNeedsUpdate recognises this item by its pointer.
    m_autoProfileItem
        = kit::MenuItem::create("Авто (ambient ⇄ hover)", act(&StatusItemController::setAutoProfile));
    profiles->addItem(m_autoProfileItem);
    profiles->addItem(kit::MenuItem::separator());
    for (const auto profile : TickLoop::Profile::allCases()) {
        auto item = kit::MenuItem::create(
            std::string(profile.titleRU()), actWith(&StatusItemController::setProfile));
        item->setRepresentedObject(std::string(profile.rawValue()));
        profiles->addItem(item);
    }
    profiles->addItem(kit::MenuItem::separator());
    // Starts at a measured rate of 0; menuNeedsUpdate puts in the real figure.
    m_rateItem = kit::MenuItem::create(rateLine(0, m_tickLoop->profile().fps()));
    m_rateItem->setEnabled(false);
    profiles->addItem(m_rateItem);
    auto frameClock = kit::MenuItem::create("Тик-луп (debug)");
    frameClock->setSubmenu(profiles);
    m_menu->addItem(frameClock);
    m_menu->addItem(kit::MenuItem::separator());

    m_menu->addItem(kit::MenuItem::create(
        "Входящий together-инвайт (debug)", act(&StatusItemController::sendTogetherInvite)));
    m_menu->addItem(
        kit::MenuItem::create("Онбординг заново (debug)", act(&StatusItemController::replayOnboarding)));
    m_menu->addItem(kit::MenuItem::separator());

    m_signOutItem = kit::MenuItem::create("Выйти из аккаунта…", act(&StatusItemController::signOutOfAccount));
    m_signOutItem->setHidden(true);
    m_menu->addItem(m_signOutItem);
    m_menu->addItem(kit::MenuItem::create(
        "Выйти из Vidar",
        [quit = std::move(quit)](kit::MenuItem&) {
            if (quit)
                quit();
        },
        "q"));
    m_statusItem->setMenu(m_menu);
}

// Defined here, where kit::StatusItem is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
StatusItemController::~StatusItemController() = default;

void StatusItemController::toggleShelf()
{
    auto& window = m_panel.panel();
    if (window.isVisible())
        window.orderOut();
    else
        window.orderFront();
}

void StatusItemController::toggleCompact()
{
    if (onToggleCompact)
        onToggleCompact();
}

void StatusItemController::applyPreset(const kit::MenuItem& sender)
{
    const auto* raw = stringObject(sender);
    if (!raw)
        return;
    // A name that matches no preset leaves the window where it is. The panel's current screen is
    // passed along with the preset.
    if (const auto preset = ScreenPlacement::preset(*raw))
        m_placement.apply(*preset, m_panel, m_panel.panel().screen());
}

void StatusItemController::setActivity(const kit::MenuItem& sender)
{
    const auto* value = stringObject(sender);
    if (!value)
        return;
    // Keeps the last non-empty part between colons: "activity:working" splits into "activity" and
    // "working", and the key is "working". A key must therefore contain no colon itself.
    std::optional<std::string> key;
    for (const auto part : std::views::split(*value, ':')) {
        if (!part.empty())
            key = std::string(part.begin(), part.end());
    }
    // currentActivityKey is not touched here. The check mark moves once the application has stored
    // the new key, at the latest through onMenuWillOpen.
    if (key && onOwnerActivity)
        onOwnerActivity(key);
}

void StatusItemController::toggleDND()
{
    // Unlike the activity, this flag flips here at once, and the callback receives the new value.
    currentDND = !currentDND;
    if (onOwnerDND)
        onOwnerDND(currentDND);
}

void StatusItemController::clearStatus()
{
    if (onOwnerActivity)
        onOwnerActivity(std::nullopt);
}

void StatusItemController::setMockTimescale(const kit::MenuItem& sender)
{
    const auto* timescale = std::get_if<double>(&sender.representedObject());
    if (!timescale)
        return;
    // Stored before the callback runs, so the check mark follows the choice even when no callback
    // is set.
    mockTimescale = *timescale;
    if (onMockTimescale)
        onMockTimescale(*timescale);
}

void StatusItemController::setAutoProfile()
{
    // Dropping the pin hands the choice back to hovering; the loop goes to ambient right away
    // instead of staying at the profile that was pinned.
    pinnedProfile.reset();
    m_tickLoop->setProfile(TickLoop::Profile::ambient);
}

void StatusItemController::setProfile(const kit::MenuItem& sender)
{
    const auto* raw = stringObject(sender);
    if (!raw)
        return;
    // An unknown name changes neither the pin nor the loop, so the two stay in step.
    if (const auto profile = TickLoop::Profile::fromRawValue(*raw)) {
        pinnedProfile = *profile;
        m_tickLoop->setProfile(*profile);
    }
}

void StatusItemController::sendTogetherInvite()
{
    if (onIncomingTogether)
        onIncomingTogether();
}

void StatusItemController::replayOnboarding()
{
    if (onReplayOnboarding)
        onReplayOnboarding();
}

void StatusItemController::signOutOfAccount()
{
    if (onSignOut)
        onSignOut();
}

// The order matters: the application refreshes the public state first, the titles and the status
// submenu are then made from it, and the marks are set last, on the items that exist by then.
void StatusItemController::menuNeedsUpdate(kit::Menu& menu)
{
    if (onMenuWillOpen)
        onMenuWillOpen();
    m_toggleItem->setTitle(m_panel.panel().isVisible() ? "Скрыть полку" : "Показать полку");
    m_rateItem->setTitle(rateLine(m_tickLoop->measuredRate(), m_tickLoop->profile().fps()));
    // Must come before the loop below, since it replaces the items the loop walks over.
    if (&menu == m_statusMenu.get())
        rebuildStatusMenu();

    const std::string currentActivity = kActivityPrefix + currentActivityKey.value_or("");
    const auto checked = [](bool on) { return on ? kit::MenuItem::State::on : kit::MenuItem::State::off; };
    // The type of the represented object decides which state an item is compared with. Items
    // without one, such as separators and "Не беспокоить", keep the state they have, apart from
    // the automatic profile item.
    for (const auto& item : menu.items()) {
        const auto& object = item->representedObject();
        if (const auto* timescale = std::get_if<double>(&object)) {
            item->setState(checked(*timescale == mockTimescale));
        } else if (const auto* text = std::get_if<std::string>(&object)) {
            // The prefix is tested first, so an activity is never looked up as a profile. With
            // nothing pinned, the comparison with the empty optional is false and no profile is
            // checked.
            if (text->starts_with(kActivityPrefix))
                item->setState(checked(*text == currentActivity));
            else if (const auto profile = TickLoop::Profile::fromRawValue(*text))
                item->setState(checked(pinnedProfile == *profile));
        } else if (item == m_autoProfileItem) {
            item->setState(checked(!pinnedProfile));
        }
    }
}

std::vector<NowPreset> StatusItemController::quickActivities() const
{
    // The minimum keeps the range inside the vector when fewer than three keys are known; an empty
    // list leaves just "sleeping".
    std::vector<std::string> keys(recentActivityKeys.begin(),
        recentActivityKeys.begin() + std::min<size_t>(3, recentActivityKeys.size()));
    // Recent keys working, eating, gaming and reading give the first three plus sleeping; sleeping
    // and working give only those two, with no second sleeping.
    if (std::ranges::find(keys, "sleeping") == keys.end())
        keys.emplace_back("sleeping");
    std::vector<NowPreset> presets;
    for (const auto& key : keys) {
        // A key the catalogue does not know is dropped without a replacement, so the list can be
        // shorter than the keys.
        if (auto preset = NowCatalog::preset(NowElementKind::activity, key))
            presets.push_back(std::move(*preset));
    }
    return presets;
}

void StatusItemController::rebuildStatusMenu()
{
    // The menu object itself stays and only its items are replaced: the parent item holds it as
    // its submenu, and menuNeedsUpdate recognises it by address.
    m_statusMenu->removeAllItems();
    for (const auto& preset : quickActivities()) {
        auto item = kit::MenuItem::create(
            preset.emoji + " " + preset.label, [this](kit::MenuItem& sender) { setActivity(sender); });
        item->setRepresentedObject(kActivityPrefix + preset.key);
        // An empty currentActivityKey equals no key, so nothing is checked while the owner has no
        // status.
        if (preset.key == currentActivityKey)
            item->setState(kit::MenuItem::State::on);
        m_statusMenu->addItem(item);
    }
    m_statusMenu->addItem(kit::MenuItem::separator());
    auto dnd = kit::MenuItem::create("Не беспокоить", [this](kit::MenuItem&) { toggleDND(); });
    // The mark has to be set here, because this item carries no object and the loop in
    // menuNeedsUpdate passes it by.
    if (currentDND)
        dnd->setState(kit::MenuItem::State::on);
    m_statusMenu->addItem(dnd);
    m_statusMenu->addItem(kit::MenuItem::create("Снять статус", [this](kit::MenuItem&) { clearStatus(); }));
}

} // namespace vidar
