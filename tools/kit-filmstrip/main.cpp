/*
 * Renders two small animated scenes at 16 evenly spaced moments and writes them as two rows of one
 * PNG. main installs a manual clock, main queue and animation engine first, because the scene
 * builders attach their animations right away and those start at the clock's current time. The
 * loop then moves the clock, lets the engine evaluate, drains the queue and renders both scenes
 * into one image list each. makeSheet turns those images into the contents of a new static layer
 * tree, which is rendered to the output file.
 */
#include "core/MainQueue.h"
#include "kit/Animation.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Snapshot.h"
#include "kit/TextLayer.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

// Steps two animations on virtual time through the animation engine, draws every frame with the
// renderer and lays the frames out as a filmstrip: a spring pop (a tilted badge scaling in from 0 and
// overshooting) and a keyframe bounce (a ball dropping and bouncing lower each time).

namespace {

using kit::Color;
using kit::Layer;
using kit::Path;
using kit::Point;
using kit::Rect;
using kit::ShapeLayer;

// Must stay at 2 or more, since the frame step divides by kFrames - 1. With 16 frames over 1.2 s
// the step is 1.2 / 15 = 0.08 s, and both ends of the strip are drawn.
constexpr int kFrames = 16;
constexpr double kStripSeconds = 1.2;
constexpr kit::Size kFrameSize { 84, 120 };
// Pixels per point for the frames and again for the finished sheet. makeSheet also sets it as the
// contents scale, so the frame images keep their size in points.
constexpr double kScale = 2;
constexpr double kMargin = 16;
constexpr double kTitleBand = 44;
constexpr double kRowLabelWidth = 150;
constexpr double kGap = 6;
constexpr double kCaptionBand = 22;
constexpr double kRowGap = 14;

const Color kPage = Color::fromHex(0x17171F);
const Color kStage = Color::fromHex(0x262633);
const Color kAmber = Color::fromHex(0xF0A24B);
const Color kMint = Color::fromHex(0x9FE0C4);
const Color kOutline = Color::fromHex(0x0B0B10);

std::shared_ptr<kit::TextLayer> label(const std::string& string, const Rect& frame, double size, Color color,
    kit::TextAlignment alignment = kit::TextAlignment::left)
{
    auto layer = kit::TextLayer::create();
    layer->setString(string);
    layer->setFont(kit::Font::rounded(size, kit::FontWeight::medium));
    layer->setForegroundColor(color);
    layer->setAlignment(alignment);
    layer->setWrapped(true);
    layer->setFrame(frame);
    return layer;
}

std::shared_ptr<Layer> stage()
{
    auto layer = Layer::create();
    layer->setBounds({ 0, 0, kFrameSize.width, kFrameSize.height });
    layer->setBackgroundColor(kStage);
    return layer;
}

// The badge pops in with a spring on "transform.scale" over its own tilt; a faint ring marks its
// resting size so the overshoot shows.
std::shared_ptr<Layer> makePopScene()
{
    auto scene = stage();
    Point centre { kFrameSize.width / 2, 64 };
    auto rest = ShapeLayer::create();
    rest->setPath(Path::ellipse({ centre.x - 28, centre.y - 28, 56, 56 }));
    rest->setFillColor(std::nullopt);
    rest->setStrokeColor(Color::white(0.25));
    rest->setLineWidth(1);
    rest->setLineDashPattern({ 3, 3 });
    scene->addSublayer(rest);

    // The badge's path lies in its own 56-point bounds and its position is the ring's centre. The
    // ribbon is a child, so the tilt and the animated scale carry it along.
    auto badge = ShapeLayer::create();
    badge->setBounds({ 0, 0, 56, 56 });
    badge->setPosition(centre);
    badge->setPath(Path::ellipse({ 0, 0, 56, 56 }));
    badge->setFillColor(kAmber);
    badge->setStrokeColor(kOutline);
    badge->setLineWidth(2);
    badge->setTransform(kit::Transform3D::makeRotation(-0.14, 0, 0, 1));
    auto ribbon = Layer::create();
    ribbon->setFrame({ 24, 4, 8, 48 });
    ribbon->setBackgroundColor(Color::white(0.9));
    ribbon->setCornerRadius(3);
    badge->addSublayer(ribbon);
    scene->addSublayer(badge);

    // The badge's own transform holds no scaling, which matches the spring's end value of 1. main
    // repeats damping 12 and stiffness 420 for the row title, so change both places together.
    badge->addAnimation(kit::SpringAnimation("transform.scale", 0.0, 1.0, 12, 420), "pop");
    return scene;
}

// The ball falls from the top and bounces three times, each lower; falls ease in and rises ease out.
std::shared_ptr<Layer> makeBounceScene()
{
    auto scene = stage();
    auto ground = Layer::create();
    ground->setFrame({ 8, 16, kFrameSize.width - 16, 2 });
    ground->setBackgroundColor(Color::white(0.35));
    scene->addSublayer(ground);

    auto ball = ShapeLayer::create();
    ball->setBounds({ 0, 0, 28, 28 });
    // The anchor at the bottom middle makes position.y the ball's lowest point. 18 is the top of
    // the ground bar, 16 + 2, and at the highest keyframe, 88, the ball reaches 88 + 28 = 116 of
    // the 120-point frame.
    ball->setAnchorPoint({ 0.5, 0 });
    ball->setPosition({ kFrameSize.width / 2, 18 });
    ball->setPath(Path::ellipse({ 0, 0, 28, 28 }));
    ball->setFillColor(kMint);
    ball->setStrokeColor(kOutline);
    ball->setLineWidth(2);
    scene->addSublayer(ball);

    // Values and key times pair up, with the times as fractions of the 1.2 s strip: the first
    // landing comes at 0.3 * 1.2 = 0.36 s. The last value equals the ball's own position, so it
    // rests in the same place once the animation is over.
    kit::KeyframeAnimation bounce("position.y", { 88.0, 18.0, 62.0, 18.0, 38.0, 18.0, 26.0, 18.0 },
        { 0, 0.3, 0.47, 0.62, 0.74, 0.84, 0.92, 1 }, kStripSeconds);
    auto fall = kit::TimingFunction::easeIn();
    auto rise = kit::TimingFunction::easeOut();
    // Eight keyframes make seven segments, and each takes one function; the list starts and ends
    // with a fall.
    bounce.timingFunctions = { fall, rise, fall, rise, fall, rise, fall };
    ball->addAnimation(bounce, "bounce");
    return scene;
}

// Each row needs kFrames images and times needs kFrames entries, as both are indexed without a
// check. rows must not be empty, because the unsigned rows.size() - 1 would wrap round.
std::shared_ptr<Layer> makeSheet(const std::vector<std::pair<std::string, std::vector<kit::Image>>>& rows,
    const std::vector<double>& times)
{
    double width = kMargin * 2 + kRowLabelWidth + kFrames * kFrameSize.width + (kFrames - 1) * kGap;
    double rowHeight = kFrameSize.height + kCaptionBand;
    double height = kMargin + kTitleBand + rows.size() * rowHeight + (rows.size() - 1) * kRowGap;
    auto sheet = Layer::create();
    sheet->setBounds({ 0, 0, width, height });
    sheet->setBackgroundColor(kPage);
    sheet->addSublayer(label("kit animations, stepped on virtual time: one frame every "
            + std::to_string(static_cast<int>(kStripSeconds / (kFrames - 1) * 1000 + 0.5)) + " ms",
        { kMargin, height - kTitleBand + 4, width - 2 * kMargin, 24 }, 15, Color::white(0.9)));

    for (size_t row = 0; row < rows.size(); ++row) {
        // y grows upwards, so rows are placed down from the top: with two rows the sheet is 358
        // points high, row 0 has its frames at 358 - 44 - 120 = 194 and row 1 at 38.
        double top = height - kTitleBand - row * (rowHeight + kRowGap);
        double frameBottom = top - kFrameSize.height;
        sheet->addSublayer(label(rows[row].first,
            { kMargin, frameBottom, kRowLabelWidth - 12, kFrameSize.height }, 12, Color::white(0.75)));
        for (int i = 0; i < kFrames; ++i) {
            double x = kMargin + kRowLabelWidth + i * (kFrameSize.width + kGap);
            auto cell = Layer::create();
            cell->setFrame({ x, frameBottom, kFrameSize.width, kFrameSize.height });
            cell->setContents(std::make_shared<const kit::Image>(rows[row].second[i]));
            cell->setContentsScale(kScale);
            cell->setCornerRadius(8);
            cell->setMasksToBounds(true);
            sheet->addSublayer(cell);
            char caption[32];
            std::snprintf(caption, sizeof caption, "%.2f s", times[i]);
            sheet->addSublayer(label(caption, { x, frameBottom - kCaptionBand + 3, kFrameSize.width, 16 }, 10,
                Color::white(0.55), kit::TextAlignment::center));
        }
    }
    return sheet;
}

} // namespace

// Writes the filmstrip to the PNG path given as the only argument (default out/kit-filmstrip.png).
int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: kit-filmstrip [output.png]\n");
        return 2;
    }
    std::filesystem::path output = argc == 2 ? argv[1] : "out/kit-filmstrip.png";
    if (output.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(output.parent_path(), error);
        if (error) {
            std::fprintf(
                stderr, "kit-filmstrip: %s: %s\n", output.parent_path().c_str(), error.message().c_str());
            return 1;
        }
    }

    // Virtual media time: animations begin at the clock's time and frames are evaluated at chosen ones.
    core::ManualMediaClock clock;
    core::ManualMainQueue queue(clock);
    core::MainQueue::setMain(&queue);
    kit::AnimationEngine animationEngine(clock);
    kit::AnimationEngine::install(&animationEngine);
    double start = clock.now();

    auto pop = makePopScene();
    auto bounce = makeBounceScene();
    std::vector<double> times;
    std::vector<kit::Image> popFrames, bounceFrames;
    for (int i = 0; i < kFrames; ++i) {
        double t = kStripSeconds * i / (kFrames - 1);
        times.push_back(t);
        // Evaluation has to follow the clock change, and the queue is drained before rendering so
        // that work posted to it has run when the frame is drawn.
        clock.set(start + t);
        kit::AnimationEngine::shared().evaluate(clock.now());
        queue.drain();
        for (auto [scene, frames] :
            { std::pair { pop.get(), &popFrames }, std::pair { bounce.get(), &bounceFrames } }) {
            auto image = kit::renderToImage(*scene, kFrameSize, kScale);
            if (!image) {
                std::fprintf(stderr, "kit-filmstrip: %s\n", image.error().message.c_str());
                // The queue is a local of main, so the global pointer to it is cleared before
                // returning, on failure as well.
                core::MainQueue::setMain(nullptr);
                return 1;
            }
            frames->push_back(std::move(*image));
        }
    }

    char popTitle[160];
    std::snprintf(popTitle, sizeof popTitle,
        "spring pop\n\"transform.scale\" 0 → 1\ndamping 12,\nstiffness 420\nsettles in %.2f s",
        kit::SpringAnimation("transform.scale", 0.0, 1.0, 12, 420).settlingDuration());
    auto sheet = makeSheet(
        {
            { popTitle, popFrames },
            { "keyframe bounce\n\"position.y\",\n8 key times, ease-in\nfalls, ease-out rises", bounceFrames },
        },
        times);
    auto written = kit::renderToPNG(*sheet, sheet->bounds().size, kScale, output);
    core::MainQueue::setMain(nullptr);
    if (!written) {
        std::fprintf(stderr, "kit-filmstrip: %s\n", written.error().message.c_str());
        return 1;
    }
    std::printf("%s\n", output.c_str());
    return 0;
}
