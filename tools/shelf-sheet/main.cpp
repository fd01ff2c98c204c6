// shelf-sheet: draws the whole shelf scene as the shelf window shows it, one PNG per composition, into
// the directory given as the only argument (default out/shelf): five friends, five friends with their
// names and statuses under the cards (one just back, one with a dated status), an empty shelf with its
// placeholder and demo card, one friend with two ladder slots, a pair of friends on the together card,
// a friend's gesture and a friend's reaction just arrived, and one head token (a search candidate's).
// Each scene stands in a headless window at scale 2 and is stepped on virtual time until its motion has
// settled.

#include "cards/TimeBadge.h"
#include "core/MainQueue.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/Snapshot.h"
#include "kit/Transaction.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/OwnerAppearance.h"
#include "rig/Tickable.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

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

    // Steps `seconds` at 60 frames a second, advancing the scene's tickables and the layer animations.
    void run(double seconds, ShelfSceneView& scene)
    {
        const double dt = 1.0 / 60;
        const auto tickables = scene.tickables();
        for (double t = 0; t < seconds; t += dt) {
            queue.advance(dt);
            for (const auto& tickable : tickables)
                tickable->advance(dt);
            kit::AnimationEngine::shared().evaluate(clock.now());
            queue.drain();
        }
    }
};

core::Uuid friendId(int n)
{
    core::Uuid id {};
    id.data[0] = 0x5E;
    id.data[15] = static_cast<uint8_t>(n);
    return id;
}

// A five-slot scene in a window of its own size, changed by `stage` and left to run for `seconds` (1.5 s
// by default: long enough for its motion to settle).
bool draw(const std::filesystem::path& path, Clock& time, const std::function<void(ShelfSceneView&)>& stage,
    double seconds = 1.5)
{
    auto scene = ShelfSceneView::create(5, nullptr, OwnerAppearance::default_(), "Вика", "vika", {},
        std::nullopt, std::nullopt, false, {}, true, std::nullopt);
    kit::HeadlessWindowHost host(scene->frame().size);
    host.contentView().layer()->setBackgroundColor(kit::Color::fromHex(0x1B2330));
    host.contentView().addSubview(scene);
    kit::Transaction::flush();
    scene->applyFriendIds({ friendId(1), friendId(2), friendId(3), friendId(4), friendId(5) }, {});
    stage(*scene);
    time.run(seconds, *scene);
    host.settle();
    auto written = host.renderToPNG(path);
    if (!written) {
        std::fprintf(stderr, "shelf-sheet: %s: %s\n", path.c_str(), written.error().message.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: shelf-sheet [output-directory]\n");
        return 2;
    }
    const std::filesystem::path directory = argc == 2 ? argv[1] : "out/shelf";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "shelf-sheet: %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }

    Clock time;
    bool ok = true;
    ok &= draw(directory / "five-friends.png", time, [](ShelfSceneView&) {});
    ok &= draw(directory / "footers.png", time, [](ShelfSceneView& scene) {
        using State = ShelfSceneView::CardState;
        const Date now = TimeBadge::nowProvider()();
        scene.apply({
            State::make("Аня", VitalMode::awake(1), AppCategory::coding, false, false, 0),
            State::make("Крис", VitalMode::awake(0.8), std::nullopt, true, false, 0, "слушаю новый альбом"),
            State::make("Мия", VitalMode::awake(1), AppCategory::drawing, false, false, 0),
            State::make("Лев", VitalMode::dozing(), std::nullopt, false, false, 0.3),
            State::make("Тео", VitalMode::night(), std::nullopt, false, false, 0),
        });
        scene.applyFriendNowStatus(2, OwnerNowStatus { OwnerNowElement("reading") }, now - 25 * 60);
        scene.setCaption(0, "появился", 109, now - 3 * 60);
    });
    ok &= draw(directory / "empty.png", time, [](ShelfSceneView& scene) {
        scene.setDemoShown(true);
        scene.setPresentSlots(std::set<int64_t> {});
    });
    ok &= draw(directory / "one-friend-ladder.png", time,
        [](ShelfSceneView& scene) { scene.setPresentSlots(std::set<int64_t> { 0 }); });
    ok &= draw(directory / "pair.png", time, [](ShelfSceneView& scene) {
        scene.together()->show({ 1, 3 }, false);
        scene.setPresentSlots(std::set<int64_t> { 0, 1, 3 });
    });
    // A friend's gesture 0.5 s after it arrived: the chip over the card, the card's bloom fading.
    ok &= draw(
        directory / "gesture-arriving.png", time,
        [](ShelfSceneView& scene) { scene.receiveGesture(2, PingGesture::wave); }, 0.5);
    ok &= draw(
        directory / "reaction-arriving.png", time,
        [](ShelfSceneView& scene) { scene.receiveReaction(1, "🔥"); }, 0.5);

    // A 44-point head token (a search candidate's, whose head needs no friend), as rows and strips show
    // it.
    {
        auto scene = ShelfSceneView::create(5, nullptr, OwnerAppearance::default_(), "Вика", "vika", {},
            std::nullopt, std::nullopt, false, {}, true, std::nullopt);
        const auto token = scene->candidateToken(0);
        const auto path = directory / "head-token.png";
        if (!token || !kit::writePNG(*token, path)) {
            std::fprintf(stderr, "shelf-sheet: %s: no token\n", path.c_str());
            ok = false;
        } else {
            std::printf("%s\n", path.c_str());
        }
    }
    return ok ? 0 : 1;
}
