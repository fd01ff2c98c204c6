// shelf-cards-sheet: draws the shelf's popups and the small cards that stand beside the friend cards,
// one PNG per subject, into the directory given as the only argument (default out/shelf-cards): both
// action trays (a glyph and the word under the pointer) and the friend tray over a hovered card, the reaction
// strip with its gestures, the bubble composer with Russian text in its field, the ladder slots, the owner's
// studio card with its lit console (and a console mid-flash), the unread card and its pill, and the demo
// card. Each stands on a dark ground in a headless window and is stepped on virtual time until its motion has
// settled.

#include "cards/BubbleComposerView.h"
#include "cards/CardActionTray.h"
#include "cards/CardView.h"
#include "cards/DemoCardView.h"
#include "cards/LadderSlotView.h"
#include "cards/PingStripView.h"
#include "cards/ReactionButton.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "cards/TrayButton.h"
#include "cards/TrayWordButton.h"
#include "cards/UnreadCardView.h"
#include "core/MainQueue.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "kit/View.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/HeadPresets.h"
#include "model/OwnerAppearance.h"
#include "model/ReactionCatalog.h"
#include "model/Tokens.h"
#include "rig/KawaiiRig.h"
#include "rig/Tickable.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace vidar;

// Virtual time: the main queue's clock is the media clock of every animation.
struct Clock {
    core::ManualMediaClock clock;
    core::ManualMainQueue queue { clock };
    kit::AnimationEngine engine { clock };

    Clock()
    {
        core::MainQueue::setMain(&queue);
        kit::AnimationEngine::install(&engine);
    }
    ~Clock() { core::MainQueue::setMain(nullptr); }

    // Steps `seconds` at 60 frames a second, advancing the tickables and the layer animations.
    void run(double seconds, const std::vector<Tickable*>& tickables = {})
    {
        const double dt = 1.0 / 60;
        for (double t = 0; t < seconds; t += dt) {
            queue.advance(dt);
            for (auto* tickable : tickables)
                tickable->advance(dt);
            kit::AnimationEngine::shared().evaluate(clock.now());
            queue.drain();
        }
    }
};

std::unique_ptr<kit::HeadlessWindowHost> window(kit::Size size)
{
    auto host = std::make_unique<kit::HeadlessWindowHost>(size);
    host->contentView().layer()->setBackgroundColor(kit::Color::fromHex(0x0E0E12));
    kit::Transaction::flush();
    return host;
}

bool write(const std::filesystem::path& path, kit::HeadlessWindowHost& host)
{
    host.settle();
    auto written = host.renderToPNG(path);
    if (!written) {
        std::fprintf(stderr, "shelf-cards-sheet: %s: %s\n", path.c_str(), written.error().message.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// The point of a view's centre in window coordinates.
kit::Point windowCentre(const kit::View& view)
{
    return view.convertPointToView(view.bounds().center(), nullptr);
}

bool trays(const std::filesystem::path& path, Clock& time)
{
    auto host = window({ 340, 150 });
    auto friendTray = CardActionTray::create({ TrayAction::ping, TrayAction::message, TrayAction::together });
    auto roomTray = CardActionTray::create(
        { TrayAction::ping, TrayAction::message, TrayAction::invite, TrayAction::leave });
    host->contentView().addSubview(friendTray);
    host->contentView().addSubview(roomTray);
    friendTray->show({ 30, 90 });
    roomTray->show({ 30, 24 });
    time.run(0.6);
    // A glyph under the pointer swells; the word lights.
    host->moveMouse(windowCentre(*friendTray->buttons()[1]));
    time.run(0.3);
    auto word = roomTray->word();
    host->moveMouse(windowCentre(*word));
    time.run(0.3);
    // Put the friend tray's hover back for the picture: the word took the pointer.
    friendTray->buttons()[1]->applyScale(1.15, false);
    return write(path, *host);
}

// The friend tray where the shelf shows it: over the foot of the hovered, swollen card, above the row.
bool trayOnCard(const std::filesystem::path& path, Clock& time)
{
    auto host = window({ 280, 420 });
    auto rig = KawaiiRig::create(RigPreset::slot(1), KawaiiRig::Style::kawaii);
    rig->openEyes(10);
    auto card = CardView::create(0);
    card->host(*rig);
    card->setFrameOrigin({ 94, Tokens::Card::rowY });
    host->contentView().addSubview(card);
    auto tray = CardActionTray::create({ TrayAction::ping, TrayAction::message, TrayAction::together });
    tray->layer()->setZPosition(205);
    host->contentView().addSubview(tray);
    card->setHoverTarget(1);
    time.run(0.12, { rig.get(), card.get() });
    tray->show({ card->frame().midX() - tray->frame().width() / 2, 148 });
    time.run(0.8, { rig.get(), card.get() });
    return write(path, *host);
}

bool strip(const std::filesystem::path& path, Clock& time)
{
    auto view = PingStripView::create();
    auto gestures = PingGesture::allCases();
    view->configure(ReactionCatalog::base(), ReactionCatalog::contextual(AppCategory::coding, false),
        { gestures.begin(), gestures.end() });
    auto host = window({ view->frame().width() + 40, view->frame().height() + 40 });
    host->contentView().addSubview(view);
    view->show({ 20, 20 });
    time.run(1.2);
    host->moveMouse(windowCentre(*view->buttons()[2]));
    time.run(0.3);
    return write(path, *host);
}

bool composer(const std::filesystem::path& path, Clock& time)
{
    auto host = window({ 292, 182 });
    auto view = BubbleComposerView::create();
    host->contentView().addSubview(view);
    view->show({ 20, 20 });
    time.run(0.8);
    host->click(windowCentre(*view->fieldBox()));
    host->typeText("Пошли пить кофе через пять минут?");
    time.run(0.1);
    return write(path, *host);
}

bool ladder(const std::filesystem::path& path, Clock& time)
{
    auto host = window({ 78 * 2 + 4 * 92 + 3 * 8, 160 });
    const LadderSlotView::Kind kinds[] = {
        LadderSlotView::Kind::empty(),
        LadderSlotView::Kind::empty(),
        LadderSlotView::Kind::waiting("Оля"),
        LadderSlotView::Kind::waiting(std::nullopt),
    };
    for (size_t i = 0; i < 4; ++i) {
        auto slot = LadderSlotView::create();
        slot->configure(kinds[i]);
        slot->setFrameOrigin({ 78 + 100.0 * static_cast<double>(i), 24 });
        // The second empty slot is under the pointer.
        slot->setHovered(i == 1);
        host->contentView().addSubview(slot);
    }
    time.run(0.3);
    return write(path, *host);
}

bool studio(const std::filesystem::path& path, Clock& time)
{
    auto host = window({ 340, 200 });
    const OwnerAppearance look = HeadPresets::all()[2];
    auto rig = KawaiiRig::create(look.preset(), look.style());
    rig->openEyes(10);
    auto card = StudioCardView::create();
    card->host(*rig);
    card->availabilityDot().set(Tokens::Availability::open(), Animate::no);
    card->setFrameOrigin({ 40, 40 });
    card->setEngaged(StudioCardView::Zone::head);
    host->contentView().addSubview(card);

    // The lit console: something waits for an answer in the history, a friend request waits, and the
    // settings cell is under the pointer.
    auto lit = StudioConsoleView::create();
    lit->setFrameOrigin({ 140, 36 });
    host->contentView().addSubview(lit);
    lit->setInboxCounts(4, 1, 1);
    lit->setHovered(StudioConsoleView::Cell::settings);

    // A second console in the middle of a receive flash with warm unread entries.
    auto flashing = StudioConsoleView::create();
    flashing->setFrameOrigin({ 200, 36 });
    host->contentView().addSubview(flashing);
    flashing->setInboxCounts(2, 0, 0);
    flashing->setEngaged(StudioConsoleView::Cell::status);
    time.run(0.6, { rig.get() });
    flashing->receiveGlow();
    time.run(0.35, { rig.get() });
    return write(path, *host);
}

bool unread(const std::filesystem::path& path, Clock& time)
{
    auto host = window({ 260, 180 });
    auto card = UnreadCardView::create();
    card->configure(7, { "👋", "🔥", "👋", "☕️", "🎉" }, false);
    card->setFrameOrigin({ 40, 36 });
    host->contentView().addSubview(card);
    card->appear();
    auto pill = UnreadCardView::create();
    pill->configure(12, { "💬" }, false);
    pill->setPill(true);
    pill->setFrameOrigin({ 170, 36 });
    host->contentView().addSubview(pill);
    pill->setHovered(true);
    time.run(0.8);
    return write(path, *host);
}

bool demo(const std::filesystem::path& path, Clock& time)
{
    auto host = window({ 172, 180 });
    auto card = DemoCardView::create(HeadPresets::all().front());
    card->setFrameOrigin({ 40, 36 });
    host->contentView().addSubview(card);
    // Six seconds of visible time bring the first wave; catch it mid-motion.
    time.run(6.6, { card.get() });
    return write(path, *host);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: shelf-cards-sheet [output-directory]\n");
        return 2;
    }
    const std::filesystem::path directory = argc == 2 ? argv[1] : "out/shelf-cards";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "shelf-cards-sheet: %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }

    Clock time;
    bool ok = true;
    ok &= trays(directory / "trays.png", time);
    ok &= trayOnCard(directory / "tray-on-card.png", time);
    ok &= strip(directory / "strip.png", time);
    ok &= composer(directory / "composer.png", time);
    ok &= ladder(directory / "ladder.png", time);
    ok &= studio(directory / "studio.png", time);
    ok &= unread(directory / "unread.png", time);
    ok &= demo(directory / "demo.png", time);
    return ok ? 0 : 1;
}
