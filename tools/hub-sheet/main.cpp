// hub-sheet: draws the together hub, one PNG per subject, into the directory given as the only argument
// (default out/hub): the friends tab with a friend request, five friends on the shelf (grips and the
// shelf words of the live mode) and two friends beyond it; the same tab scrolled to its end while the
// owner's own friend request waits ("ждём @…" in place of "найти друзей"); the together tab with the owner's
// pair, another friends' pair and the invite picker (heads and activity pills, the locked one unlocked); the
// together tab while the owner's together request waits; and the friends tab with the second shelf row
// carried 20 points down, lifted over its neighbours. Each stands on a dark ground in a headless window, at
// scale 2, stepped on virtual time until its motion has settled.

#include "core/MainQueue.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "kit/Snapshot.h"
#include "kit/Transaction.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/RigPreset.h"
#include "rig/KawaiiRig.h"
#include "together/FriendRowView.h"
#include "together/HubControls.h"
#include "together/TogetherHubView.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace vidar;
using Item = TogetherHubView::FriendItem;

constexpr int64_t kCardCount = 5;
constexpr kit::Size kWindow { 340, 420 };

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

    void run(double seconds)
    {
        const double dt = 1.0 / 60;
        for (double t = 0; t < seconds; t += dt) {
            queue.advance(dt);
            kit::AnimationEngine::shared().evaluate(clock.now());
            queue.drain();
        }
    }
};

// A head token as the shelf makes it: the face square of a calm head in 44 x 44 points.
std::optional<kit::Image> token(int64_t index)
{
    auto rig = KawaiiRig::create(RigPreset::slot(index), RigStyle::kawaii);
    rig->openEyes(10);
    rig->advance(0.01);
    auto root = kit::Layer::create();
    root->setBounds({ 0, 0, 44, 44 });
    const double k = 44.0 / 64.0;
    const auto& head = rig->rootLayer();
    head->setAnchorPoint({ 0, 0 });
    head->setBounds({ 0, 0, 80, 100 });
    head->setPosition({ -8 * k, -34 * k });
    head->setTransform(kit::Transform3D::makeScale(k, k));
    root->addSublayer(head);
    if (auto image = kit::renderToImage(*root, { 44, 44 }, 2))
        return std::move(*image);
    return std::nullopt;
}

TogetherHubView::HeadToken tokens()
{
    auto cache = std::make_shared<std::map<int64_t, std::optional<kit::Image>>>();
    return [cache](int64_t index) {
        auto found = cache->find(index);
        if (found == cache->end())
            found = cache->emplace(index, token(index)).first;
        return found->second;
    };
}

std::vector<Item> friends()
{
    const auto seated = [](int64_t index, std::string name, std::string now, bool alive, bool night) {
        return Item { .index = index,
            .name = std::move(name),
            .alive = alive,
            .nowText = std::move(now),
            .sleeping = night,
            .pinnable = true,
            .onShelf = true,
            .shelfToggle = true };
    };
    const auto listed = [](int64_t index, std::string name, std::string now) {
        return Item {
            .index = index, .name = std::move(name), .nowText = std::move(now), .shelfToggle = true
        };
    };
    return { seated(0, "Аня", "код", true, false), seated(1, "Боб", "музыка", true, false),
        seated(2, "Вика", "рисует", false, false), seated(3, "Гоша", "спит", false, true),
        seated(4, "Даша", "на месте", true, false), listed(kCardCount + 1, "Оля", "гуляю"),
        listed(kCardCount + 2, "Пётр", "спит") };
}

struct Stage {
    std::unique_ptr<kit::HeadlessWindowHost> host;
    std::shared_ptr<TogetherHubView> hub;
};

Stage stage(Clock& time, TogetherHubView::Tab tab, const std::optional<TogetherHubView::SceneInfo>& scene,
    const std::optional<std::string>& pendingName, const std::optional<std::string>& pendingHandle)
{
    Stage made { std::make_unique<kit::HeadlessWindowHost>(kWindow), TogetherHubView::create() };
    made.host->contentView().layer()->setBackgroundColor(kit::Color::fromHex(0x0E0E12));
    made.host->contentView().addSubview(made.hub);
    made.hub->unlocks = { "coffee_break" };
    made.hub->configure(tab, friends(), { { .id = 7, .name = "Юки", .handle = "@yuki" } }, scene, pendingName,
        pendingHandle, { "Вика и Гоша · пьют кофе · 12m" }, tokens());
    made.hub->show({ 20, kWindow.height - 20 - made.hub->frame().height() });
    kit::Transaction::flush();
    time.run(0.8);
    return made;
}

bool write(const std::filesystem::path& path, kit::HeadlessWindowHost& host)
{
    host.settle();
    auto written = host.renderToPNG(path);
    if (!written) {
        std::fprintf(stderr, "hub-sheet: %s: %s\n", path.c_str(), written.error().message.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: hub-sheet [output-directory]\n");
        return 2;
    }
    const std::filesystem::path directory = argc == 2 ? argv[1] : "out/hub";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "hub-sheet: %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }

    Clock time;
    bool ok = true;
    using Tab = TogetherHubView::Tab;
    const TogetherHubView::SceneInfo pair {
        .title = "ты и Аня · учитесь", .members = { kCardCount, 0 }, .includesOwner = true
    };
    {
        auto s = stage(time, Tab::friends, std::nullopt, std::nullopt, std::nullopt);
        ok &= write(directory / "hub-friends.png", *s.host);
    }
    {
        auto s = stage(time, Tab::friends, std::nullopt, std::nullopt, std::string("@sam"));
        // The waiting line ends the list: scrolled to its end.
        s.hub->scroll()->scrollToPoint({ 0, s.hub->doc()->frame().height() });
        time.run(0.1);
        ok &= write(directory / "hub-friends-waiting.png", *s.host);
    }
    {
        auto s = stage(time, Tab::together, pair, std::nullopt, std::nullopt);
        ok &= write(directory / "hub-together.png", *s.host);
    }
    {
        auto s = stage(time, Tab::together, std::nullopt, std::string("Боб"), std::nullopt);
        ok &= write(directory / "hub-together-waiting.png", *s.host);
    }
    {
        auto s = stage(time, Tab::friends, std::nullopt, std::nullopt, std::nullopt);
        const auto& row = s.hub->shelfRows()[1];
        const kit::Point press = row->convertPointToView(row->bounds().center(), nullptr);
        s.host->mouseDown(press);
        s.host->dragMouse({ press.x, press.y - 10 });
        s.host->dragMouse({ press.x, press.y - 20 });
        time.run(0.5);
        ok &= write(directory / "hub-carry.png", *s.host);
        s.host->mouseUp({ press.x, press.y - 20 });
    }
    return ok ? 0 : 1;
}
