// together-sheet: draws the views of the together card, one PNG per subject, into the directory given as
// the only argument (default out/together): the card with two heads (the owner's pair), three and five
// heads (friends' rooms with their seat counters), the end pill with each of its three words and the
// invitation banner. Each stands on a dark ground in a headless window and is stepped on virtual time
// until its motion has settled.

#include "core/MainQueue.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/Snapshot.h"
#include "kit/Transaction.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/OwnerAppearance.h"
#include "model/TogetherActivity.h"
#include "model/VitalMode.h"
#include "rig/KawaiiRig.h"
#include "rig/SceneFamily.h"
#include "together/TogetherCardView.h"
#include "together/TogetherEndButton.h"
#include "together/TogetherInviteBanner.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace vidar;

constexpr int64_t kCardCount = 5;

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

    // Steps `seconds` at 60 frames a second, advancing the card and the layer animations.
    void run(double seconds, Tickable* tickable = nullptr)
    {
        const double dt = 1.0 / 60;
        for (double t = 0; t < seconds; t += dt) {
            queue.advance(dt);
            if (tickable)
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
        std::fprintf(stderr, "together-sheet: %s: %s\n", path.c_str(), written.error().message.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// The card of a shelf of five with the owner's default look, dressed as the shelf dresses a session.
bool card(const std::filesystem::path& path, Clock& time, const std::vector<int64_t>& members,
    std::optional<TogetherCardView::Occupancy> occupancy)
{
    auto host = window({ 300, 180 });
    auto together = TogetherCardView::create(kCardCount, [](int64_t index) -> std::shared_ptr<HeadPuppet> {
        if (index == kCardCount) {
            const auto look = OwnerAppearance::default_();
            return KawaiiRig::create(look.preset(), look.style());
        }
        return KawaiiRig::create(RigPreset::slot(index), RigStyle::kawaii);
    });
    const kit::Size size { TogetherCardView::fullWidth(members.size()), TogetherCardView::height };
    together->setFrameOrigin({ (300 - size.width) / 2, 34 });
    host->contentView().addSubview(together);
    together->show(members, false, occupancy, [](HeadPuppet& head, int64_t) {
        head.set(VitalMode::awake(1.0));
        head.setScene(SceneFamily::forActivity("working"), Animate::no);
    });
    time.run(1.0, together.get());
    return write(path, *host);
}

bool pills(const std::filesystem::path& path, Clock& time)
{
    auto host = window({ 260, 130 });
    const std::vector<std::string> words { "выйти", "зайти", "постучаться" };
    double y = 92;
    std::vector<std::shared_ptr<TogetherEndButton>> shown;
    for (const auto& word : words) {
        auto pill = TogetherEndButton::create();
        pill->setTitle(word);
        host->contentView().addSubview(pill);
        pill->show({ (260 - pill->frame().width()) / 2, y });
        y -= 38;
        shown.push_back(pill);
    }
    // The last one under the pointer.
    shown.back()->setHover(true);
    time.run(0.8);
    return write(path, *host);
}

bool banner(const std::filesystem::path& path, Clock& time)
{
    auto host = window({ 260, 130 });
    auto view = TogetherInviteBanner::create();
    host->contentView().addSubview(view);
    // The friend's head token as the shelf makes it: the face square of a calm head in 44 x 44 points.
    auto rig = KawaiiRig::create(RigPreset::slot(1), RigStyle::kawaii);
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
    std::optional<kit::Image> token;
    if (auto image = kit::renderToImage(*root, { 44, 44 }, 2))
        token = std::move(*image);
    view->configure(1, "Аня", TogetherActivity::coffee, token);
    view->show({ 25, 23 });
    time.run(0.8);
    return write(path, *host);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: together-sheet [output-directory]\n");
        return 2;
    }
    const std::filesystem::path directory = argc == 2 ? argv[1] : "out/together";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "together-sheet: %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }

    Clock time;
    bool ok = true;
    ok &= card(directory / "card-2.png", time, { kCardCount, 1 }, std::nullopt);
    ok &= card(
        directory / "card-3.png", time, { 0, 2, 3 }, TogetherCardView::Occupancy { .count = 3, .cap = 5 });
    ok &= card(directory / "card-5.png", time, { 0, 1, 2, 3, 4 },
        TogetherCardView::Occupancy { .count = 5, .cap = 5 });
    ok &= pills(directory / "end-pill.png", time);
    ok &= banner(directory / "banner.png", time);
    return ok ? 0 : 1;
}
