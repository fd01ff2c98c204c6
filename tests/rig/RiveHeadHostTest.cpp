/*
 * Drives the head host against a fake runtime that logs each request as text and fails where its
 * flags say so. Creation flows from the host into loadModel, then through the artboard, state
 * machine and animation choices to makeView, so comparing the log shows both the order and the
 * point where creation stopped. The view made at the end is what the host embeds, resizes and
 * steps, and the fake watches it through a weak pointer. Other cases cover the asset names, the
 * fallback to a procedural head and clicks passing through.
 */
#include "rig/RiveHeadHost.h"

#include "kit/Layer.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "rig/KawaiiRig.h"
#include "rig/RiveRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

using vidar::RiveHeadHost;
using Asset = RiveHeadHost::SpikeAsset;

// A runtime that records what the host asks of it and fails where a test tells it to.
struct FakeRuntime final : vidar::RiveRuntime {
    // Stands in for the drawing view and keeps what the host tells it, so tests can compare the
    // values afterwards.
    struct View final : vidar::RiveRuntimeView {
        View()
            : vidar::RiveRuntimeView(kit::Rect {})
        {
        }
        void setClearColor(const kit::Color& color) override { clearColor = color; }
        void advance(double seconds) override { steps.push_back(seconds); }
        // Empty until the host sets a colour, so a host that forgets to do it cannot match the
        // expected clear colour by accident.
        std::optional<kit::Color> clearColor;
        std::vector<double> steps;
    };

    // Holds its runtime by reference and reads the flags at the moment of each call. The runtime
    // must therefore outlive the model; the tests declare it before the host.
    struct Model final : vidar::RiveModel {
        explicit Model(FakeRuntime& runtime)
            : runtime(runtime)
        {
        }
        bool selectDefaultArtboard() override
        {
            runtime.calls.push_back("artboard");
            return runtime.hasArtboard;
        }
        bool selectDefaultStateMachine() override
        {
            runtime.calls.push_back("state machine");
            return runtime.hasStateMachine;
        }
        bool selectDefaultAnimation() override
        {
            runtime.calls.push_back("animation");
            return runtime.hasAnimation;
        }
        // The returned pointer is the sole owner of the view, because the fake keeps a weak one.
        // If the host did not hold on to the view, runtime.view would be expired once create
        // returned.
        std::shared_ptr<vidar::RiveRuntimeView> makeView(vidar::RivePlayback playback) override
        {
            runtime.calls.push_back("view");
            runtime.playback = playback;
            auto view = std::make_shared<View>();
            runtime.view = view;
            return view;
        }
        FakeRuntime& runtime;
    };

    std::unique_ptr<vidar::RiveModel> loadModel(std::string_view name, std::string_view extension,
        const std::filesystem::path& bundle, vidar::RiveAssetLoading loading) override
    {
        // Logged before the failure check, so a load that fails still appears in the list. Name
        // and extension arrive separately: "off_road_car_blog" and "riv" give "load
        // off_road_car_blog.riv".
        calls.push_back("load " + std::string(name) + "." + std::string(extension));
        this->bundle = bundle;
        this->loading = loading;
        if (!loads)
            return nullptr;
        return std::make_unique<Model>(*this);
    }

    // Everything succeeds by default, so a test changes just the step it wants to fail.
    bool loads { true };
    bool hasArtboard { true };
    bool hasStateMachine { true };
    bool hasAnimation { true };
    std::vector<std::string> calls;
    std::filesystem::path bundle;
    std::optional<vidar::RiveAssetLoading> loading;
    std::optional<vidar::RivePlayback> playback;
    std::weak_ptr<View> view;
};

// The origin is not zero on purpose of the checks below: host coordinates (6, 6) and the embedded
// view's (0, 0) cannot be confused.
const kit::Rect kFrame { 6, 6, 80, 100 };

TEST(RiveHeadHost, SpikeAssetsByRawValue)
{
    EXPECT_EQ(Asset(Asset::offRoadCar).rawValue(), "off_road_car_blog");
    EXPECT_EQ(Asset(Asset::whatAState).rawValue(), "what_a_state");
    EXPECT_EQ(Asset(Asset::dataBinding).rawValue(), "data_binding_test");
    for (Asset asset : Asset::allCases())
        EXPECT_EQ(Asset::fromRawValue(asset.rawValue()), asset);
    // The lookup rejects a file extension, different case, a leading space and the C++ constant's
    // own spelling, as well as empty text.
    for (const char* text :
        { "", "off_road_car_blog.riv", "Off_road_car_blog", " what_a_state", "offRoadCar" })
        EXPECT_EQ(Asset::fromRawValue(text), std::nullopt) << text;
    // Needs hashing and equality to agree: three values with one duplicate leave two.
    std::unordered_set<Asset> set { Asset::offRoadCar, Asset::offRoadCar, Asset::whatAState };
    EXPECT_EQ(set.size(), 2u);
}

TEST(RiveHeadHost, WithoutARuntimeTheSlotDrawsAProceduralHead)
{
    // The shelf's choice for a slot card: the host when one can be made, else the rig.
    struct SlotHead {
        std::shared_ptr<RiveHeadHost> host;
        std::shared_ptr<vidar::KawaiiRig> rig;
    };
    // A null runtime makes create return null, and that null is the signal to build the rig.
    // Exactly one of the two pointers is meant to be filled.
    auto headForSlot = [](int slot, vidar::RiveRuntime* runtime) {
        SlotHead head;
        head.host = RiveHeadHost::create(Asset::offRoadCar, kFrame, runtime);
        if (!head.host)
            head.rig = vidar::KawaiiRig::create(
                vidar::KawaiiRig::Preset::slot(slot), vidar::KawaiiRig::Style::kawaii);
        return head;
    };
    for (int slot = 0; slot < 5; ++slot) {
        SCOPED_TRACE(slot);
        auto head = headForSlot(slot, nullptr);
        EXPECT_EQ(head.host, nullptr);
        ASSERT_NE(head.rig, nullptr);
        EXPECT_EQ(head.rig->preset(), vidar::KawaiiRig::Preset::slot(slot));
    }
    // No file ships in the bundle either.
    for (Asset asset : Asset::allCases())
        EXPECT_EQ(vidar::spikeAssetURL(asset.rawValue()), std::nullopt);
    EXPECT_EQ(vidar::spikeBundle().filename(), "Vidar_RoduvAviziva.bundle");
}

TEST(RiveHeadHost, EveryFailureOfTheRuntimeFailsCreation)
{
    // The flags are copied into the fake; calls is the complete expected log, in order.
    struct Case {
        const char* what;
        bool loads, artboard, stateMachine, animation;
        std::vector<std::string> calls;
        bool created;
    };
    // The state machine is tried first and the animation is asked for just when there is none. The
    // last row sets animation to false yet succeeds, and its log has no "animation" entry. In each
    // failing row the log ends at the step after which nothing could go on.
    const Case cases[] = {
        { "unreadable file", false, true, true, true, { "load what_a_state.riv" }, false },
        { "no artboard", true, false, true, true, { "load what_a_state.riv", "artboard" }, false },
        { "neither state machine nor animation", true, true, false, false,
            { "load what_a_state.riv", "artboard", "state machine", "animation" }, false },
        { "an animation only", true, true, false, true,
            { "load what_a_state.riv", "artboard", "state machine", "animation", "view" }, true },
        { "a state machine", true, true, true, false,
            { "load what_a_state.riv", "artboard", "state machine", "view" }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new runtime for each row, since the log would otherwise carry over from the row
        // before.
        FakeRuntime runtime;
        runtime.loads = c.loads;
        runtime.hasArtboard = c.artboard;
        runtime.hasStateMachine = c.stateMachine;
        runtime.hasAnimation = c.animation;
        auto host = RiveHeadHost::create(Asset::whatAState, kFrame, &runtime);
        EXPECT_EQ(host != nullptr, c.created);
        EXPECT_EQ(runtime.calls, c.calls);
        // Holds for the failing rows too, because the fake stores bundle and loading before it
        // decides whether the load fails.
        EXPECT_EQ(runtime.bundle, vidar::spikeBundle());
        EXPECT_EQ(runtime.loading, vidar::RiveAssetLoading::allowed);
        // A failed creation leaves nothing behind.
        if (!c.created) {
            // A weak pointer that was never assigned also counts as expired, so this covers both
            // no view made and a view already freed.
            EXPECT_TRUE(runtime.view.expired());
        }
    }
}

TEST(RiveHeadHost, HostsTheRuntimeViewTransparentAndStepped)
{
    FakeRuntime runtime;
    auto host = RiveHeadHost::create(Asset::offRoadCar, kFrame, &runtime);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(runtime.calls.front(), "load off_road_car_blog.riv");
    EXPECT_EQ(runtime.playback, vidar::RivePlayback::stepped);
    // This strong reference keeps the view alive for the rest of the test, whatever the host does
    // with its own.
    auto view = runtime.view.lock();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(host->runtimeView(), view);
    EXPECT_EQ(host->frame(), kFrame);
    ASSERT_EQ(host->subviews().size(), 1u);
    EXPECT_EQ(host->subviews()[0], view);
    // The view fills the host, so it takes the host's size of 80 by 100 at a zero origin.
    EXPECT_EQ(view->frame(), (kit::Rect { 0, 0, 80, 100 }));
    // Two separate surfaces must be transparent: what the runtime clears to and the layer behind
    // it. Either one opaque would hide what lies under the head.
    EXPECT_EQ(view->clearColor, kit::Color::clear());
    EXPECT_EQ(view->layer()->backgroundColor(), kit::Color::clear());

    // It follows the host's size.
    host->setFrame({ 0, 0, 120, 140 });
    EXPECT_EQ(view->frame(), (kit::Rect { 0, 0, 120, 140 }));

    // The animation moves exactly by the clock's steps.
    host->advance(1.0 / 24);
    host->advance(0.5);
    // Compared exactly, so the host may not round, scale or merge the steps.
    EXPECT_EQ(view->steps, (std::vector<double> { 1.0 / 24, 0.5 }));
}

TEST(RiveHeadHost, NeverTakesAClick)
{
    FakeRuntime runtime;
    kit::HeadlessWindowHost window({ 200, 200 });
    // The card leaves a margin of 6 around kFrame: 6 + 80 + 6 = 92 and 6 + 100 + 6 = 112. It sits
    // at the window's origin, so a point reads the same in card and window coordinates.
    auto card = kit::View::create({ 0, 0, 92, 112 });
    window.contentView().addSubview(card);
    auto host = RiveHeadHost::create(Asset::offRoadCar, kFrame, &runtime);
    card->addSubview(host);
    // The middle of the host, then points one unit inside two opposite corners: the host spans 6
    // to 86 and 6 to 106.
    for (kit::Point point : { kit::Point { 46, 56 }, kit::Point { 7, 7 }, kit::Point { 85, 105 } }) {
        EXPECT_EQ(host->hitTest(point), nullptr);
        // The click must land on the card beneath, not vanish, which is why the window is asked as
        // well as the host.
        EXPECT_EQ(window.contentView().hitTest(point), card.get());
    }
}

} // namespace
