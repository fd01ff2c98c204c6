// panel-sheet: draws the invitation panels, the friend search and the onboarding button at scale 2,
// one PNG per subject, into the directory given as the only argument (default out/panels): the button
// in its three kinds and pressed; the invite panel fresh, with a created invitation just copied, and
// with a refused code; the join card of an invitation, and with a long name, a full shelf and an error;
// the friend search with four people and their pills, with a waiting pill under the pointer, and with
// a query nobody matches. Each stands in a headless window on a dark ground on virtual time.

#include "core/MainQueue.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "kit/View.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/HeadPresets.h"
#include "panels/AddPill.h"
#include "panels/FriendSearchView.h"
#include "panels/InviteJoinView.h"
#include "panels/InvitePanelView.h"
#include "panels/OnboardingButton.h"
#include "rig/Tickable.h"
#include "shelf/ShelfSceneView.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace vidar;

constexpr double kMargin = 20;
constexpr kit::Point kPanelOrigin { kMargin, kMargin };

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
    ~Clock()
    {
        kit::AnimationEngine::install(nullptr);
        core::MainQueue::setMain(nullptr);
    }

    // Steps `seconds` at 60 frames a second, advancing the tickable and the layer animations.
    void run(double seconds, Tickable* tickable = nullptr)
    {
        const double dt = 1.0 / 60;
        for (double t = 0; t < seconds; t += dt) {
            queue.advance(dt);
            if (tickable)
                tickable->advance(dt);
            engine.evaluate(clock.now());
            queue.drain();
        }
    }
};

// A window of the subject's size plus a margin, on a dark ground.
std::unique_ptr<kit::HeadlessWindowHost> window(kit::Size subject)
{
    auto host = std::make_unique<kit::HeadlessWindowHost>(
        kit::Size { subject.width + 2 * kMargin, subject.height + 2 * kMargin });
    host->contentView().layer()->setBackgroundColor(kit::Color::fromHex(0x0E0E12));
    kit::Transaction::flush();
    return host;
}

bool write(const std::filesystem::path& path, kit::HeadlessWindowHost& host)
{
    host.settle();
    auto written = host.renderToPNG(path);
    if (!written) {
        std::fprintf(stderr, "panel-sheet: %s: %s\n", path.c_str(), written.error().message.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

kit::Point centre(const kit::View& view)
{
    return view.convertPointToView(view.bounds().center(), nullptr);
}

bool buttons(const std::filesystem::path& path)
{
    auto host = window({ 360, 46 * 2 + 30 + 2 * 16 });
    using Kind = OnboardingButton::Kind;
    auto filled = OnboardingButton::create("Далее", Kind::filled, 160);
    auto outlined = OnboardingButton::create("‹ назад", Kind::outlined, 132);
    auto pressed = OnboardingButton::create("Скопировать ссылку", Kind::outlined, 320);
    auto text = OnboardingButton::create("не сейчас", Kind::text, 120);
    filled->setFrameOrigin({ kMargin + 200, kMargin + 46 + 30 + 32 });
    outlined->setFrameOrigin({ kMargin + 40, kMargin + 46 + 30 + 32 });
    pressed->setFrameOrigin({ kMargin + 20, kMargin + 30 + 16 });
    text->setFrameOrigin({ kMargin + 120, kMargin });
    for (const auto& button : { filled, outlined, pressed, text })
        host->contentView().addSubview(button);
    // Held down: the outlined button at 97 %.
    host->mouseDown(centre(*pressed));
    return write(path, *host);
}

struct InviteScene {
    std::unique_ptr<kit::HeadlessWindowHost> host = window(InvitePanelView::size);
    std::shared_ptr<InvitePanelView> panel = InvitePanelView::create();

    InviteScene()
    {
        host->contentView().addSubview(panel);
        panel->setInviterName("Вика");
        panel->show(kPanelOrigin);
    }
};

bool inviteFresh(const std::filesystem::path& path, Clock& time)
{
    InviteScene scene;
    time.run(0.5);
    return write(path, *scene.host);
}

bool inviteCreated(const std::filesystem::path& path, Clock& time)
{
    InviteScene scene;
    scene.panel->showInvite("https://vidar.app/join/Mx7Kp2", "Mx7Kp2", "roster");
    scene.host->click(centre(*scene.panel->copyButton()));
    time.run(0.5);
    return write(path, *scene.host);
}

bool inviteRefused(const std::filesystem::path& path, Clock& time)
{
    InviteScene scene;
    scene.host->click(centre(*scene.panel->fieldBox()));
    scene.host->typeText("Mx7-Kp");
    scene.host->click(centre(*scene.panel->joinButton()));
    time.run(0.5);
    return write(path, *scene.host);
}

bool join(const std::filesystem::path& path, Clock& time, const std::string& name,
    const OwnerAppearance& look, const std::string& scope, const std::string& error)
{
    auto host = window(InviteJoinView::size);
    auto card = InviteJoinView::create();
    host->contentView().addSubview(card);
    card->configure(name, look, scope);
    card->show(kPanelOrigin);
    if (!error.empty())
        card->showError(error);
    // Past the wave, with the head breathing.
    time.run(3, card.get());
    return write(path, *host);
}

std::vector<FriendSearchView::Candidate> people()
{
    return {
        { .name = "Сэм", .handle = "@sam", .tagline = "", .presetStep = 7, .relation = "" },
        { .name = "Нина", .handle = "@nina", .tagline = "", .presetStep = 11, .relation = "pending_out" },
        { .name = "Юки", .handle = "@yuki", .tagline = "", .presetStep = 13, .relation = "pending_in" },
        { .name = "Кай", .handle = "@kai", .tagline = "", .presetStep = 3, .relation = "friend" },
        { .name = "Роза", .handle = "@rosa", .tagline = "", .presetStep = 15, .relation = "" },
    };
}

bool search(const std::filesystem::path& path, Clock& time, ShelfSceneView& tokens,
    const std::function<void(kit::HeadlessWindowHost&, FriendSearchView&)>& stage)
{
    auto host = window(FriendSearchView::size);
    auto panel = FriendSearchView::create();
    host->contentView().addSubview(panel);
    panel->candidates = people();
    // The head pictures the shelf hands the search.
    panel->headToken = [&tokens](int64_t look) { return tokens.candidateToken(look); };
    panel->show(kPanelOrigin);
    time.run(0.8);
    stage(*host, *panel);
    time.run(0.3);
    return write(path, *host);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: panel-sheet [output-directory]\n");
        return 2;
    }
    std::filesystem::path directory = argc == 2 ? argv[1] : "out/panels";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "panel-sheet: %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }

    Clock time;
    int failures = 0;
    auto check = [&](bool written) { failures += written ? 0 : 1; };

    check(buttons(directory / "onboarding-buttons.png"));
    check(inviteFresh(directory / "invite-panel.png", time));
    check(inviteCreated(directory / "invite-panel-copied.png", time));
    check(inviteRefused(directory / "invite-panel-refused.png", time));

    OwnerAppearance sticker = HeadPresets::all()[3];
    sticker.styleRaw = "sticker";
    check(join(directory / "invite-join.png", time, "Мира", sticker, "friends", ""));
    check(join(directory / "invite-join-long.png", time, "Александра-Виктория Петровна",
        HeadPresets::all()[6], "roster", "Приглашение устарело"));

    auto tokens
        = ShelfSceneView::create(5, { .owner = { .name = "Вика", .handle = "vika", .onboarded = true } });
    check(search(
        directory / "friend-search.png", time, *tokens, [](kit::HeadlessWindowHost&, FriendSearchView&) {}));
    check(search(directory / "friend-search-hover.png", time, *tokens,
        [](kit::HeadlessWindowHost& host, FriendSearchView& panel) {
            host.click(centre(*panel.fieldBox()));
            host.typeText("@");
            for (const auto& row : panel.rows()) {
                if (row->state() == AddPill::State::pendingOut)
                    host.moveMouse(centre(*row->addButton()));
            }
        }));
    check(search(directory / "friend-search-nobody.png", time, *tokens,
        [](kit::HeadlessWindowHost& host, FriendSearchView& panel) {
            host.click(centre(*panel.fieldBox()));
            host.typeText("Жора");
        }));
    return failures == 0 ? 0 : 1;
}
