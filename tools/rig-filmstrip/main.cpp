// rig-filmstrip: plays head rigs on virtual time and draws them frame by frame, one PNG per subject,
// into the directory given as the only argument (default out/rig-filmstrip): every gesture of a
// touch (wave, high five, peace, knock, salute, fist bump, peek), the reaction with its sparkles, a
// nod, and a head falling into a doze and into the night. Each sheet has one row per drawing style.

#include "core/Expected.h"
#include "core/MainQueue.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/Snapshot.h"
#include "kit/TextLayer.h"
#include "kit/Transaction.h"
#include "rig/KawaiiRig.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

using kit::Color;
using kit::Rect;
using vidar::KawaiiRig;
using vidar::PingGesture;
using Preset = KawaiiRig::Preset;
using Style = KawaiiRig::Style;

constexpr double kScale = 2;
constexpr double kStep = 1.0 / 60;
constexpr int kFrames = 14;
constexpr kit::Size kCell { 96, 116 };
constexpr double kMargin = 16;
constexpr double kTitleBand = 40;
constexpr double kRowLabelWidth = 70;
constexpr double kGap = 4;
constexpr double kCaptionBand = 18;
constexpr double kRowGap = 10;

const Style kStyles[] = { Style::kawaii, Style::sticker, Style::hybrid };

// One filmstrip: the look, what happens at time 0, and how long to watch.
struct Subject {
    std::string file;
    std::string title;
    Preset look;
    std::function<void(KawaiiRig&)> start;
    double seconds;
};

std::shared_ptr<kit::TextLayer> text(
    const std::string& string, Rect frame, double size, Color color, kit::TextAlignment alignment)
{
    auto layer = kit::TextLayer::create();
    layer->setString(string);
    layer->setFont(kit::Font::system(size, kit::FontWeight::medium));
    layer->setForegroundColor(color);
    layer->setAlignment(alignment);
    layer->setFrame(frame);
    return layer;
}

// A card behind the head, as on the shelf, so that the head's rounded clip shows.
std::shared_ptr<kit::Layer> stage(const KawaiiRig& rig)
{
    auto card = kit::Layer::create();
    card->setAnchorPoint({ 0, 0 });
    card->setBounds({ 0, 0, kCell.width, kCell.height });
    card->setBackgroundColor(Color::fromHex(0x2E2E3C));
    card->setCornerRadius(20);
    rig.rootLayer()->setFrame({ 8, 8, 80, 100 });
    card->addSublayer(rig.rootLayer());
    return card;
}

// A fixed random source, so that every run draws the same frames: the first blink comes 2.4 s in
// and the eyes stay at rest.
double middle(double low, double high)
{
    return low + 0.5 * (high - low);
}

struct Strip {
    std::vector<kit::Image> frames;
    std::vector<double> times;
};

// Steps one rig at 60 steps a second from the subject's start and draws it at kFrames evenly spaced
// moments; the animation engine is evaluated at the same virtual times, so sparkles and the mouth's
// moves show as they would on screen.
core::Expected<Strip, kit::RenderError> film(
    const Subject& subject, Style style, core::ManualMediaClock& clock, core::ManualMainQueue& queue)
{
    std::shared_ptr<KawaiiRig> rig;
    std::shared_ptr<kit::Layer> card;
    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        rig = KawaiiRig::create(subject.look, style, middle);
        card = stage(*rig);
    }
    double start = clock.now();
    rig->advance(0);
    subject.start(*rig);

    Strip strip;
    double stepped = 0;
    for (int i = 0; i < kFrames; ++i) {
        double t = subject.seconds * i / (kFrames - 1);
        while (stepped + kStep <= t + 1e-9) {
            rig->advance(kStep);
            stepped += kStep;
            clock.set(start + stepped);
            kit::AnimationEngine::shared().evaluate(clock.now());
            queue.drain();
        }
        if (t - stepped > 1e-9) {
            rig->advance(t - stepped);
            stepped = t;
            clock.set(start + stepped);
            kit::AnimationEngine::shared().evaluate(clock.now());
            queue.drain();
        }
        auto image = kit::renderToImage(*card, kCell, kScale);
        if (!image)
            return std::unexpected(image.error());
        strip.frames.push_back(std::move(*image));
        strip.times.push_back(t);
    }
    return strip;
}

std::shared_ptr<kit::Layer> makeSheet(
    const Subject& subject, const std::vector<Strip>& strips, kit::Size& size)
{
    double width = 2 * kMargin + kRowLabelWidth + kFrames * kCell.width + (kFrames - 1) * kGap;
    double rowHeight = kCell.height + kCaptionBand;
    double height = kMargin + kTitleBand + strips.size() * rowHeight + (strips.size() - 1) * kRowGap;
    size = { width, height };
    auto sheet = kit::Layer::create();
    sheet->setAnchorPoint({ 0, 0 });
    sheet->setBounds({ 0, 0, width, height });
    sheet->setBackgroundColor(Color::fromHex(0x1B1B24));
    sheet->addSublayer(text(subject.title, { kMargin, height - kTitleBand + 6, width - 2 * kMargin, 22 }, 15,
        Color::white(0.92), kit::TextAlignment::left));

    for (size_t row = 0; row < strips.size(); ++row) {
        double top = height - kTitleBand - row * (rowHeight + kRowGap);
        double cellBottom = top - kCell.height;
        sheet->addSublayer(text(std::string(kStyles[row].rawValue()),
            { kMargin, cellBottom + kCell.height / 2 - 8, kRowLabelWidth - 6, 16 }, 11, Color::white(0.7),
            kit::TextAlignment::left));
        for (int i = 0; i < kFrames; ++i) {
            double x = kMargin + kRowLabelWidth + i * (kCell.width + kGap);
            auto cell = kit::Layer::create();
            cell->setFrame({ x, cellBottom, kCell.width, kCell.height });
            cell->setContents(std::make_shared<const kit::Image>(strips[row].frames[i]));
            cell->setContentsScale(kScale);
            sheet->addSublayer(cell);
            char caption[32];
            std::snprintf(caption, sizeof caption, "%.2f s", strips[row].times[i]);
            sheet->addSublayer(text(caption, { x, cellBottom - kCaptionBand + 3, kCell.width, 14 }, 9,
                Color::white(0.55), kit::TextAlignment::center));
        }
    }
    return sheet;
}

std::vector<Subject> subjects()
{
    auto gesture = [](PingGesture g) { return [g](KawaiiRig& rig) { rig.play(g); }; };
    // Long hair, so that closing lids show whether they stay inside the eyes.
    Preset sleeper = Preset::slot(4);
    return {
        { "wave.png", "Wave (ends at 1.63 s)", Preset::owner(), gesture(PingGesture::wave), 1.82 },
        { "hiFive.png", "High five (ends at 1.21 s)", Preset::owner(), gesture(PingGesture::hiFive), 1.3 },
        { "peace.png", "Peace (ends at 1.58 s)", Preset::owner(), gesture(PingGesture::peace), 1.69 },
        { "knock.png", "Knock (ends at 1.25 s)", Preset::owner(), gesture(PingGesture::knock), 1.3 },
        { "salute.png", "Salute (ends at 1.35 s)", Preset::owner(), gesture(PingGesture::salute), 1.43 },
        { "fistBump.png", "Fist bump (ends at 1.18 s)", Preset::owner(), gesture(PingGesture::fistBump),
            1.3 },
        { "peek.png", "Peek (ends at 1.6 s)", Preset::slot(1), gesture(PingGesture::peek), 1.69 },
        { "react.png", "Reaction: horns, bounce and sparkles (ends at 1.77 s)", Preset::slot(3),
            [](KawaiiRig& rig) { rig.react(); }, 1.82 },
        { "nod.png", "Nod (0.7 s)", Preset::slot(0), [](KawaiiRig& rig) { rig.nod(); }, 0.78 },
        { "dozing.png", "Falling into a doze at 0 s: lids to 0.85, head down 2.8 points, slow breathing",
            sleeper, [](KawaiiRig& rig) { rig.set(vidar::VitalMode::dozing()); }, 3.9 },
        { "night.png", "Night from 0 s: lids shut, head down 3.6 points", sleeper,
            [](KawaiiRig& rig) { rig.set(vidar::VitalMode::night()); }, 3.9 },
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: rig-filmstrip [output-directory]\n");
        return 2;
    }
    std::filesystem::path directory = argc == 2 ? argv[1] : "out/rig-filmstrip";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "rig-filmstrip: %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }

    core::ManualMediaClock clock;
    core::ManualMainQueue queue(clock);
    core::MainQueue::setMain(&queue);
    kit::AnimationEngine animationEngine(clock);
    kit::AnimationEngine::install(&animationEngine);

    int failures = 0;
    for (const auto& subject : subjects()) {
        std::vector<Strip> strips;
        for (Style style : kStyles) {
            auto strip = film(subject, style, clock, queue);
            if (!strip) {
                std::fprintf(
                    stderr, "rig-filmstrip: %s: %s\n", subject.file.c_str(), strip.error().message.c_str());
                ++failures;
                break;
            }
            strips.push_back(std::move(*strip));
        }
        if (strips.size() != std::size(kStyles))
            continue;
        kit::Size size;
        std::shared_ptr<kit::Layer> sheet;
        {
            kit::Transaction transaction;
            kit::Transaction::setDisableActions(true);
            sheet = makeSheet(subject, strips, size);
        }
        auto path = directory / subject.file;
        auto written = kit::renderToPNG(*sheet, size, kScale, path);
        if (!written) {
            std::fprintf(stderr, "rig-filmstrip: %s: %s\n", path.c_str(), written.error().message.c_str());
            ++failures;
            continue;
        }
        std::printf("%s\n", path.c_str());
    }
    core::MainQueue::setMain(nullptr);
    return failures == 0 ? 0 : 1;
}
