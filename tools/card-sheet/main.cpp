// card-sheet: draws a friend's card in its states, one PNG per subject, into the directory given as the
// only argument (default out/cards): at rest, hovered, dimmed, in a golden window, with the warm glow of
// a new slot, with both trace lanes, with a sent note, with a chip, and the three caption forms under a
// row of cards. Cards stand where the shelf puts them (origin y 142, captions hanging from y 130), on
// a dark ground, each stepped on virtual time until its motion has settled.

#include "cards/CaptionView.h"
#include "cards/CardView.h"
#include "core/MainQueue.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/TextLayer.h"
#include "kit/Transaction.h"
#include "kit/View.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/RigPreset.h"
#include "model/Tokens.h"
#include "rig/KawaiiRig.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

using vidar::CardView;
using vidar::KawaiiRig;

constexpr double kRowY = 142;
constexpr double kCaptionTop = 130;

// A card with a head of one of the slot looks, and the head it hosts.
struct HostedCard {
    std::shared_ptr<CardView> card;
    std::shared_ptr<KawaiiRig> rig;
};

HostedCard makeCard(int slot, double x)
{
    HostedCard hosted { CardView::create(0),
        KawaiiRig::create(vidar::RigPreset::slot(slot), KawaiiRig::Style::kawaii) };
    hosted.card->setFrameOrigin({ x, kRowY });
    hosted.card->host(*hosted.rig);
    hosted.card->setAvailabilityDot(vidar::Tokens::Availability::open(), vidar::Animate::no);
    return hosted;
}

// Steps the cards, their heads and the layer animations for `seconds` of virtual time at 60 frames a
// second.
void run(core::ManualMainQueue& queue, core::ManualMediaClock& clock, const std::vector<HostedCard>& cards,
    double seconds)
{
    const double dt = 1.0 / 60;
    for (double t = 0; t < seconds; t += dt) {
        queue.advance(dt);
        for (const auto& hosted : cards) {
            hosted.rig->advance(dt);
            hosted.card->advance(dt);
        }
        kit::AnimationEngine::shared().evaluate(clock.now());
        queue.drain();
    }
}

bool write(const std::filesystem::path& path, kit::HeadlessWindowHost& host)
{
    host.settle();
    auto written = host.renderToPNG(path);
    if (!written) {
        std::fprintf(stderr, "card-sheet: %s: %s\n", path.c_str(), written.error().message.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// A sent chat line as the shelf draws one: a dark rounded bubble with white text.
std::shared_ptr<kit::Layer> sampleNote(const std::string& text)
{
    auto label = kit::TextLayer::create();
    label->setString(text);
    label->setFont(kit::Font::rounded(11, kit::FontWeight::medium));
    label->setForegroundColor(kit::Color::white(0.95));
    const kit::Size size = label->preferredSize();
    auto note = kit::Layer::create();
    note->setBounds({ 0, 0, size.width + 20, size.height + 8 });
    note->setBackgroundColor(kit::Color::fromRGB255(27, 27, 33, 0.94));
    note->setBorderColor(kit::Color::white(0.14));
    note->setBorderWidth(1);
    note->setCornerRadius((size.height + 8) / 2);
    label->setAnchorPoint({ 0, 0 });
    label->setFrame({ 10, 4, size.width, size.height });
    note->addSublayer(label);
    return note;
}

// An emoji chip as the shelf draws one: a white disc with the emoji.
std::shared_ptr<kit::Layer> sampleChip(const std::string& emoji)
{
    auto chip = kit::Layer::create();
    chip->setBounds({ 0, 0, 30, 30 });
    chip->setBackgroundColor(kit::Color::white(0.96));
    chip->setCornerRadius(15);
    chip->setShadowOpacity(0.3);
    chip->setShadowRadius(3);
    chip->setShadowOffset({ 0, -1.5 });
    auto glyph = kit::TextLayer::create();
    glyph->setString(emoji);
    glyph->setFont(kit::Font::system(16));
    const kit::Size size = glyph->preferredSize();
    glyph->setAnchorPoint({ 0, 0 });
    glyph->setFrame({ (30 - size.width) / 2, (30 - size.height) / 2, size.width, size.height });
    chip->addSublayer(glyph);
    return chip;
}

CardView::Trace trace(int n, const char* emoji, bool amber = false)
{
    core::Uuid id {};
    id.data[15] = static_cast<uint8_t>(n);
    return { .id = id, .emoji = emoji, .amber = amber };
}

// One card in a window tall enough for it to swell, glow and carry a note or a chip; `stage` sets its
// state before it is stepped for `seconds`.
bool writeCard(const std::filesystem::path& path, core::ManualMainQueue& queue, core::ManualMediaClock& clock,
    int slot, double seconds, const std::function<void(CardView&)>& stage)
{
    kit::HeadlessWindowHost host({ 260, 420 });
    host.contentView().layer()->setBackgroundColor(kit::Color::fromHex(0x0E0E12));
    HostedCard hosted = makeCard(slot, 84);
    host.contentView().addSubview(hosted.card);
    hosted.rig->advance(0);
    hosted.card->advance(0);
    kit::Transaction::flush();
    stage(*hosted.card);
    run(queue, clock, { hosted }, seconds);
    return write(path, host);
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path directory = argc > 1 ? argv[1] : "out/cards";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "card-sheet: %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }

    core::ManualMediaClock clock;
    core::ManualMainQueue queue(clock);
    core::MainQueue::setMain(&queue);
    kit::AnimationEngine animationEngine(clock);
    kit::AnimationEngine::install(&animationEngine);

    bool ok = true;
    ok &= writeCard(directory / "card-rest.png", queue, clock, 0, 0.5, [](CardView&) {});
    ok &= writeCard(
        directory / "card-hovered.png", queue, clock, 1, 1, [](CardView& card) { card.setHoverTarget(1); });
    ok &= writeCard(directory / "card-dimmed.png", queue, clock, 2, 4, [](CardView& card) {
        card.setDim(1);
        card.setBot(true);
    });
    ok &= writeCard(
        directory / "card-golden.png", queue, clock, 3, 3, [](CardView& card) { card.beginGoldenWindow(); });
    ok &= writeCard(
        directory / "card-new-glow.png", queue, clock, 4, 1, [](CardView& card) { card.setNewGlow(true); });
    ok &= writeCard(directory / "card-traces.png", queue, clock, 0, 2, [](CardView& card) {
        card.setTraces({ trace(1, "👋"), trace(2, "🤝", true), trace(3, "☕"), trace(4, "🔥") },
            { trace(5, "✌️"), trace(6, "💬") });
    });
    ok &= writeCard(directory / "card-note.png", queue, clock, 1, 1, [](CardView& card) {
        card.setSentNote(sampleNote("Кофе?"), true, vidar::Animate::yes);
        card.setNoteHovered(true);
    });
    ok &= writeCard(directory / "card-chip.png", queue, clock, 2, 1, [](CardView& card) {
        card.setHoverTarget(1);
        card.hostChip(sampleChip("🎉"), 0);
    });

    // The three caption forms, each under its card: a fresh event, the same kind of line aged, and the
    // resting status footer, which wraps to two lines.
    {
        const double x0 = vidar::Tokens::Layout::leftMargin;
        kit::HeadlessWindowHost host({ x0 * 2 + 292, 300 });
        host.contentView().layer()->setBackgroundColor(kit::Color::fromHex(0x0E0E12));
        std::vector<HostedCard> cards;
        struct Line {
            std::string text;
            vidar::CaptionView::Form form;
            std::optional<std::string> time;
        };
        const Line lines[] = {
            { "👋 машет тебе", vidar::CaptionView::Form::fresh, "now" },
            { "появилась", vidar::CaptionView::Form::aged, "5m" },
            { "Маргарита · пишет код в наушниках", vidar::CaptionView::Form::status, "2h" },
        };
        for (int i = 0; i < 3; ++i) {
            const double x = x0 + 100 * i;
            cards.push_back(makeCard(i, x));
            host.contentView().addSubview(cards.back().card);
            auto caption = vidar::CaptionView::create();
            caption->set(lines[i].text, lines[i].form, lines[i].time);
            const kit::Size size = caption->frame().size;
            caption->setFrameOrigin({ x + 46 - size.width / 2, kCaptionTop - size.height });
            caption->setAlpha(1);
            host.contentView().addSubview(caption);
        }
        for (const auto& hosted : cards)
            hosted.rig->advance(0);
        run(queue, clock, cards, 0.5);
        ok &= write(directory / "captions.png", host);
    }

    core::MainQueue::setMain(nullptr);
    return ok ? 0 : 1;
}
