// editor-sheet: draws the owner's look editors and their neighbours, one PNG per subject, into the
// directory given as the only argument (default out/editors): the appearance editor in full and quick
// mode, the head studio's two faces, the preset grid of the ready-made looks, the compact shelf's mini
// strip with traces (and with a badge peeked) and the small shared views, each in a headless window
// on a dark ground.

#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Snapshot.h"
#include "kit/Transaction.h"
#include "kit/View.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/HeadPresets.h"
#include "model/Tokens.h"
#include "rig/AppearanceEditorView.h"
#include "rig/AvailabilityDot.h"
#include "rig/BackdropView.h"
#include "rig/CloseGlyphButton.h"
#include "rig/HeadStudioView.h"
#include "rig/KawaiiRig.h"
#include "rig/MiniStripBadges.h"
#include "rig/MiniStripView.h"
#include "rig/NameChipView.h"
#include "rig/PresetGridView.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace {

using kit::Color;

constexpr double kMargin = 20;

// A window of the subject's size plus a margin, on a dark ground, with the subject placed in it by
// `place`; written to `path`.
bool write(
    const std::filesystem::path& path, kit::Size size, const std::function<void(kit::View& content)>& place)
{
    kit::HeadlessWindowHost host({ size.width + 2 * kMargin, size.height + 2 * kMargin });
    host.contentView().layer()->setBackgroundColor(Color::fromHex(0x0E0E12));
    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        place(host.contentView());
    }
    host.settle();
    auto written = host.renderToPNG(path);
    if (!written) {
        std::fprintf(stderr, "editor-sheet: %s: %s\n", path.c_str(), written.error().message.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// A panel behind a subject, as the studio and onboarding draw it.
std::shared_ptr<kit::View> panel(kit::Rect frame)
{
    auto view = kit::View::create(frame);
    view->layer()->setBackgroundColor(Color::fromHex(0x141419));
    view->layer()->setBorderColor(Color::white(0.10));
    view->layer()->setBorderWidth(1);
    view->layer()->setCornerRadius(18);
    return view;
}

std::shared_ptr<vidar::AppearanceEditorView> editor(
    kit::Size size, vidar::AppearanceEditorView::Mode mode, const vidar::OwnerAppearance& look)
{
    auto editor = vidar::AppearanceEditorView::create();
    editor->setFrame({ { kMargin, kMargin }, size });
    editor->configure(look, mode);
    return editor;
}

// A still of a head's face, as the shelf takes one for a badge: the rig's face in a square.
std::shared_ptr<const kit::Image> headStill(const vidar::OwnerAppearance& look)
{
    auto rig = vidar::KawaiiRig::create(look.preset(), look.style());
    rig->openEyes(10);
    rig->advance(0.016);
    auto square = kit::Layer::create();
    square->setAnchorPoint({ 0, 0 });
    square->setBounds({ 0, 0, 64, 64 });
    rig->rootLayer()->setAnchorPoint({ 0, 0 });
    rig->rootLayer()->setPosition({ -8, -28 });
    square->addSublayer(rig->rootLayer());
    auto image = kit::renderToImage(*square, { 64, 64 }, 2);
    return image ? std::make_shared<const kit::Image>(std::move(*image)) : nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: editor-sheet [output-directory]\n");
        return 2;
    }
    std::filesystem::path directory = argc == 2 ? argv[1] : "out/editors";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "editor-sheet: %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }

    int failures = 0;
    auto check = [&](bool written) { failures += written ? 0 : 1; };

    vidar::OwnerAppearance look = vidar::HeadPresets::all()[3];
    look.glasses = 1;

    // The head studio's editor size, and onboarding's quick editor.
    check(write(directory / "editor-full.png", { 580, 782 }, [&](kit::View& content) {
        content.addSubview(panel({ kMargin, kMargin, 580, 782 }));
        content.addSubview(editor({ 580, 782 }, vidar::AppearanceEditorView::Mode::full, look));
    }));
    check(write(directory / "editor-quick.png", { 520, 300 }, [&](kit::View& content) {
        content.addSubview(panel({ kMargin, kMargin, 520, 300 }));
        content.addSubview(editor({ 520, 300 }, vidar::AppearanceEditorView::Mode::quick, look));
    }));

    // The studio as the shelf opens it: both faces, shown where the new size fits.
    auto studio = vidar::HeadStudioView::create();
    studio->setLook(look);
    studio->layoutAppearance();
    check(write(directory / "studio-appearance.png", studio->frame().size, [&](kit::View& content) {
        content.addSubview(studio);
        studio->show({ kMargin, kMargin });
        studio->layer()->removeAllAnimations();
    }));
    studio->hide();
    studio->layer()->removeAllAnimations();
    studio->removeFromSuperview();
    studio->setMode(vidar::StudioMode::identity);
    studio->setEditedName("Вика");
    studio->setEditedHandle("@vika");
    studio->setEditedTags({ "кофе", "синтвейв", "кот" });
    studio->layoutIdentity(false);
    check(write(directory / "studio-identity.png", studio->frame().size, [&](kit::View& content) {
        content.addSubview(studio);
        studio->show({ kMargin, kMargin });
        studio->layer()->removeAllAnimations();
    }));

    auto grid = vidar::PresetGridView::create(vidar::HeadPresets::all(), 5);
    grid->select(2);
    check(write(directory / "preset-grid.png", grid->frame().size, [&](kit::View& content) {
        grid->setFrameOrigin({ kMargin, kMargin });
        content.addSubview(grid);
    }));

    // The compact shelf's strip: five friends (two with a trace, one amber), the owner, an ember
    // glowing for an answer that waits.
    const kit::Color rings[] = { vidar::Tokens::Availability::open(), vidar::Tokens::Availability::slow(),
        vidar::Tokens::Availability::silent(), vidar::Tokens::Availability::away(),
        vidar::Tokens::Availability::open() };
    std::vector<vidar::MiniStripView::Item> friends;
    for (int i = 0; i < 5; ++i) {
        friends.push_back({ .index = i,
            .image = headStill(vidar::HeadPresets::all()[static_cast<size_t>(i) * 2]),
            .ring = rings[i] });
    }
    friends[1].traceEmoji = "🔥";
    friends[3].traceEmoji = "👋";
    friends[3].traceAmber = true;
    const vidar::MiniStripView::Item owner {
        .index = 5, .image = headStill(look), .ring = kit::Color::white(0.6)
    };
    auto strip = vidar::MiniStripView::create({ 0, 0, 420, 76 });
    check(write(directory / "mini-strip.png", strip->frame().size, [&](kit::View& content) {
        strip->setFrameOrigin({ kMargin, kMargin });
        strip->layer()->setBackgroundColor(kit::Color::fromHex(0x1B1B24));
        strip->layer()->setCornerRadius(20);
        content.addSubview(strip);
        strip->configure(friends, { 3, 1 }, owner);
        for (const auto& badge : strip->badges()) {
            if (badge->traceLayer())
                badge->traceLayer()->removeAllAnimations();
        }
    }));
    // The same strip with one friend's card peeked and nothing unread.
    check(write(directory / "mini-strip-peeked.png", strip->frame().size, [&](kit::View& content) {
        content.addSubview(strip);
        strip->setPeeked(2);
        strip->configure(friends, { 0, 0 }, owner);
    }));

    // The small shared views: the close button, the availability dots, a name chip, and the backdrop
    // glow over a span.
    auto backdrop = vidar::BackdropView::create({ kMargin, kMargin, 420, 120 });
    std::vector<std::unique_ptr<vidar::AvailabilityDot>> dots;
    check(write(directory / "small-views.png", { 420, 120 }, [&](kit::View& content) {
        content.addSubview(backdrop);
        backdrop->setGlowExtent(60, 360);
        auto close = vidar::CloseGlyphButton::create();
        close->setFrameOrigin({ 30, 60 });
        backdrop->addSubview(close);
        const kit::Color colours[]
            = { vidar::Tokens::Availability::open(), vidar::Tokens::Availability::slow(),
                  vidar::Tokens::Availability::silent(), vidar::Tokens::Availability::away() };
        for (size_t i = 0; i < std::size(colours); ++i) {
            auto dot = std::make_unique<vidar::AvailabilityDot>();
            dot->layer()->setPosition({ 90 + 20.0 * static_cast<double>(i), 73 });
            dot->layer()->setBounds({ 0, 0, 7, 7 });
            dot->set(colours[i], vidar::Animate::no);
            backdrop->layer()->addSublayer(dot->layer());
            dots.push_back(std::move(dot));
        }
        auto chip = vidar::NameChipView::create();
        chip->label()->setText("Вика");
        chip->label()->sizeToFit();
        const kit::Size text = chip->label()->frame().size;
        chip->setFrame({ 190, 60, text.width + 20, 24 });
        chip->label()->setFrameOrigin({ 10, (24 - text.height) / 2 });
        chip->setAlpha(1);
        backdrop->addSubview(chip);
    }));

    return failures == 0 ? 0 : 1;
}
