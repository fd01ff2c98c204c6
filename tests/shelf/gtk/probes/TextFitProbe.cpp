// shelf_text_fit_probe [picture directory]
//
// Shows, in a process of its own (so every font, layout and picture is made for the first time), the
// views that size labels to their text: the together end pill with each of its words, the room tray,
// the friend search, the room-assembly panel, the together hub, the join card and the full look editor.
// Each is shown in a real window through the desktop's drawing, the way the shelf shows it (rising,
// springing open), and once it has come to rest every label that is meant to show its whole text is
// checked on the screen: its ink (what changes when the label is hidden) must be all of its text, where
// the label's alignment puts it, and must lie within the label's frame. One line per label; exits 0
// when every label is whole, 1 when one is not, 2 when there is no window to draw in.

#include "cards/CardActionTray.h"
#include "cards/TrayWordButton.h"
#include "core/MainQueue.h"
#include "kit/AnimationEngine.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Snapshot.h"
#include "kit/TextLayer.h"
#include "kit/TextLayout.h"
#include "kit/Window.h"
#include "kit/gtk/GlibMainQueue.h"
#include "kit/gtk/GtkDesktop.h"
#include "kit/gtk/GtkPanel.h"
#include "kit/gtk/X11Capture.h"
#include "model/HeadPresets.h"
#include "model/OwnerAppearance.h"
#include "panels/FriendSearchView.h"
#include "panels/InviteJoinView.h"
#include "rig/HeadStudioView.h"
#include "together/TogetherEndButton.h"
#include "together/TogetherHubView.h"
#include "together/TogetherPickPanel.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using kit::Point;
using kit::Rect;

// The window's size in points: at two pixels a point it still fits a 1920 x 1080 screen.
constexpr kit::Size kStage { 900, 520 };

// Where ink lies in a picture: the pixels that reach a quarter of the strongest, with their box and the
// highest and lowest of them in every column.
class Ink {
public:
    // `strength(x, y)` for every pixel of a `width` x `height` picture.
    template <typename Strength>
    Ink(int width, int height, Strength&& strength)
        : m_top(static_cast<size_t>(std::max(width, 0)), -1)
        , m_bottom(static_cast<size_t>(std::max(width, 0)), -1)
    {
        double strongest = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                strongest = std::max(strongest, strength(x, y));
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (strongest <= 0 || strength(x, y) * 4 < strongest)
                    continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
                if (m_top[static_cast<size_t>(x)] < 0)
                    m_top[static_cast<size_t>(x)] = y;
                m_bottom[static_cast<size_t>(x)] = y;
            }
        }
    }

    bool isEmpty() const { return x1 < x0; }
    int width() const { return static_cast<int>(m_top.size()); }
    // The highest and lowest inked row of a column; -1 when the column has none or lies outside.
    int top(int x) const { return x < 0 || x >= width() ? -1 : m_top[static_cast<size_t>(x)]; }
    int bottom(int x) const { return x < 0 || x >= width() ? -1 : m_bottom[static_cast<size_t>(x)]; }

    int x0 { std::numeric_limits<int>::max() };
    int x1 { -1 };
    int y0 { std::numeric_limits<int>::max() };
    int y1 { -1 };

private:
    std::vector<int> m_top;
    std::vector<int> m_bottom;
};

// The ink of a label's whole text drawn from the top left of a box of its own, in pixels at `scale`,
// its top left corner `phase` pixels (less than one each way) into the picture, as the window's pixels
// fall on the label: the reference the label's drawing is held to. `letters` is the ink of its letters
// alone, without the colour pictures of emoji, which look the same in any text colour (and may be too
// dark to tell from a dark chip on the screen).
struct WholeText {
    Ink all;
    Ink letters;
};

WholeText wholeInk(const kit::Label& label, double scale, Point phase)
{
    const kit::Size size = kit::measureText(label.text(), kit::TextStyle { .font = label.font() });
    const kit::Size box { size.width + 40, size.height + 4 };
    auto draw = [&](const kit::Color& colour) -> std::optional<kit::Image> {
        auto layer = kit::TextLayer::create();
        layer->setString(label.text());
        layer->setFont(label.font());
        layer->setForegroundColor(colour);
        layer->setAnchorPoint({ 0, 0 });
        layer->setBounds({ 0, 0, size.width + 20, size.height });
        layer->setPosition({ phase.x / scale, box.height - size.height - phase.y / scale });
        auto root = kit::Layer::create();
        root->setAnchorPoint({ 0, 0 });
        root->setBounds({ {}, box });
        root->addSublayer(layer);
        auto image = kit::renderToImage(*root, box, scale);
        if (!image)
            return std::nullopt;
        return std::move(*image);
    };
    const auto black = draw(kit::Color::black());
    const auto white = draw(kit::Color::white());
    if (!black || !white)
        return { Ink(0, 0, [](int, int) { return 0.0; }), Ink(0, 0, [](int, int) { return 0.0; }) };
    return { Ink(black->width(), black->height(), [&](int x, int y) { return black->colorAt(x, y).alpha; }),
        Ink(black->width(), black->height(), [&](int x, int y) {
            return std::abs(white->colorAt(x, y).red * white->colorAt(x, y).alpha
                - black->colorAt(x, y).red * black->colorAt(x, y).alpha);
        }) };
}

class Probe {
public:
    Probe(kit::GtkDesktop& desktop, kit::GlibMainQueue& queue, std::string pictures)
        : m_desktop(desktop)
        , m_queue(queue)
        , m_pictures(std::move(pictures))
    {
        auto panel = std::make_unique<kit::GtkPanel>(m_desktop, Rect { { 10, 10 }, kStage });
        m_panel = panel.get();
        m_window = kit::Window::create(std::move(panel));
        m_window->contentView()->layer()->setBackgroundColor(kit::Color::fromRGB255(18, 18, 24));
        m_panel->orderFront();
    }
    ~Probe()
    {
        if (m_window)
            m_window->contentView()->removeAllSubviews();
    }

    bool isOnScreen()
    {
        return m_queue.runUntil([&] { return m_panel->isOnScreen(); }, 30);
    }

    // Puts the pointer in the screen's top right corner, away from the window: a control under it would
    // show its hover look (a pill even its hover words).
    void pointerAway()
    {
        Display* display = m_desktop.xdisplay();
        const int width = DisplayWidth(display, DefaultScreen(display));
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, width - 1, 0);
        XSync(display, False);
    }

    // Shows what `build` adds to the window, lets every animation end and checks every label in it.
    void round(const std::string& name, const std::function<void(kit::View& stage)>& build)
    {
        auto& stage = *m_window->contentView();
        stage.removeAllSubviews();
        build(stage);
        rest();
        if (!m_pictures.empty()) {
            if (auto shot = capture({ {}, kStage }))
                (void)kit::writePNG(*shot, m_pictures + "/text-fit-" + name + ".png");
        }
        std::vector<std::shared_ptr<kit::Label>> labels;
        collect(stage, labels);
        for (const auto& label : labels)
            check(name, *label);
    }

    int checked() const { return m_checked; }
    int failures() const { return m_failures; }

private:
    // Until no animation runs and the window has stopped drawing: a picture the window keeps is laid
    // resampled while its layer moves and drawn again exactly once the layer has rested a second.
    void rest()
    {
        auto* engine = kit::AnimationEngine::installed();
        m_queue.runUntil([&] { return !engine || !engine->needsFrame(); }, 30);
        uint64_t count = m_panel->renderCount();
        double still = m_queue.now();
        const double deadline = m_queue.now() + 30;
        // Looked at every few milliseconds: a loop with nothing to do would not look again by itself.
        while (m_queue.now() - still < 1.5 && m_queue.now() < deadline) {
            m_queue.runUntil([] { return false; }, 0.02);
            if (m_panel->renderCount() != count) {
                count = m_panel->renderCount();
                still = m_queue.now();
            }
        }
        drawn();
    }
    void drawn()
    {
        const uint64_t before = m_panel->renderCount();
        m_window->layoutIfNeeded();
        m_queue.runUntil([&] { return m_panel->renderCount() > before; }, 0.5);
        m_queue.runUntil([] { return false; }, 0.05);
        m_panel->waitUntilPresented();
    }

    // Labels that show, whole, in the window and are meant to show all of their text on one line.
    void collect(kit::View& view, std::vector<std::shared_ptr<kit::Label>>& labels)
    {
        if (view.isHidden() || view.alpha() < 0.5)
            return;
        if (auto label = std::dynamic_pointer_cast<kit::Label>(view.shared_from_this())) {
            const kit::Size fit = label->fittingSize();
            const bool oneLine = fit.height < 1.5 * kit::measureText("Ag", label->style()).height;
            if (!label->text().empty() && oneLine && fit.width <= label->bounds().width() + 1e-6
                && label->visibleRect().size == label->bounds().size)
                labels.push_back(label);
            return;
        }
        for (const auto& subview : view.subviews())
            collect(*subview, labels);
    }

    // A rectangle of window points as the screen shows it.
    std::optional<kit::Image> capture(const Rect& rect)
    {
        Display* display = m_desktop.xdisplay();
        int x = 0;
        int y = 0;
        ::Window child = None;
        XTranslateCoordinates(display, m_panel->xid(), DefaultRootWindow(display), 0, 0, &x, &y, &child);
        const double scale = m_window->backingScaleFactor();
        const Rect inside = rect.intersection({ {}, kStage });
        const kit::PixelRect area { x + static_cast<int>(std::floor(inside.minX() * scale)),
            y + static_cast<int>(std::floor((kStage.height - inside.maxY()) * scale)),
            static_cast<int>(std::ceil(inside.width() * scale)),
            static_cast<int>(std::ceil(inside.height() * scale)) };
        auto shot = kit::captureScreen(display, area);
        if (!shot)
            return std::nullopt;
        return std::move(*shot);
    }

    void check(const std::string& round, kit::Label& label)
    {
        ++m_checked;
        const Rect frame = label.convertRectToView(label.bounds(), nullptr);
        constexpr double margin = 8;
        const Rect area = frame.insetBy(-margin, -margin).intersection({ {}, kStage });
        auto shown = capture(area);
        label.setHidden(true);
        drawn();
        auto bare = capture(area);
        label.setHidden(false);
        drawn();
        std::string verdict = "no picture";
        if (shown && bare && shown->width() == bare->width() && shown->height() == bare->height())
            verdict = judge(label, frame, area, *shown, *bare);
        if (verdict.empty()) {
            std::printf("[fit] %s «%s»: whole\n", round.c_str(), label.text().c_str());
            return;
        }
        if (!m_pictures.empty() && shown && bare) {
            const std::string stem = m_pictures + "/cut-" + std::to_string(m_failures);
            (void)kit::writePNG(*shown, stem + "-shown.png");
            (void)kit::writePNG(*bare, stem + "-bare.png");
        }
        ++m_failures;
        std::printf("[fit] %s «%s»: CUT: %s\n", round.c_str(), label.text().c_str(), verdict.c_str());
    }

    // What is wrong with the label's drawing, from the window's pixels with it (`shown`) and without it
    // (`bare`) over `area`; empty when its text is drawn whole where it belongs.
    std::string judge(const kit::Label& label, const Rect& frame, const Rect& area, const kit::Image& shown,
        const kit::Image& bare) const
    {
        const double scale = m_window->backingScaleFactor();
        const Ink ink(shown.width(), shown.height(), [&](int x, int y) {
            const uint32_t a = shown.pixel(x, y);
            const uint32_t b = bare.pixel(x, y);
            int difference = 0;
            for (int c = 0; c < 3; ++c) {
                const int one = static_cast<int>((a >> (8 * c)) & 0xFF);
                const int other = static_cast<int>((b >> (8 * c)) & 0xFF);
                difference = std::max(difference, std::abs(one - other));
            }
            return static_cast<double>(difference);
        });
        // Where the label's frame lies in the picture, and where its text starts: at the top of the
        // frame, across as the label's alignment puts it.
        const double left = std::floor(area.minX() * scale);
        const double top = std::floor((kStage.height - area.maxY()) * scale);
        const double frameLeft = frame.minX() * scale - left;
        const double frameRight = frame.maxX() * scale - left;
        const double frameTop = (kStage.height - frame.maxY()) * scale - top;
        const double frameBottom = (kStage.height - frame.minY()) * scale - top;
        const double width = label.fittingSize().width;
        double offset = 0;
        if (label.alignment() == kit::TextAlignment::center)
            offset = (label.bounds().width() - width) / 2;
        else if (label.alignment() == kit::TextAlignment::right)
            offset = label.bounds().width() - width;
        // The reference falls on its pixels as the window's fall on the label: whole pixels apart.
        const double dx = std::floor(frameLeft + offset * scale);
        const double dy = std::floor(frameTop);
        const WholeText reference
            = wholeInk(label, scale, { frameLeft + offset * scale - dx, frameTop - dy });
        const Ink& whole = reference.all;
        const Ink& letters = reference.letters;
        if (ink.isEmpty() || whole.isEmpty())
            return "no ink";
        // A picture the window keeps and lays at a fraction of a pixel spreads the ink by up to two
        // pixels a point, and thins a stroke's edge below the share the ink is read with: up to a pixel
        // a point and one more of a letter may seem missing at an edge. Anything more is a cut (an
        // ellipsis, a letter or descender clipped or covered) or a move.
        const double allowedMissing = scale + 1;
        const double allowedSpread = 2 * scale;
        char detail[320];
        if (ink.x0 < frameLeft - allowedSpread || ink.x1 > frameRight + allowedSpread
            || ink.y0 < frameTop - allowedSpread || ink.y1 > frameBottom + allowedSpread) {
            std::snprintf(detail, sizeof detail,
                "ink %d..%d x %d..%d outside its frame %.1f..%.1f x %.1f..%.1f", ink.x0, ink.x1, ink.y0,
                ink.y1, frameLeft, frameRight, frameTop, frameBottom);
            return detail;
        }
        // The ends of the letters (an emoji's picture may be too dark to tell from a dark chip), then
        // column by column each column of the letters against the nearest columns drawn (the outermost
        // columns, a sliver of a letter's edge, are held by the ends).
        double missing = 0;
        double worstColumn = -1;
        if (!letters.isEmpty()) {
            missing = std::max(ink.x0 - (dx + letters.x0), (dx + letters.x1) - ink.x1);
            worstColumn
                = ink.x0 - (dx + letters.x0) > (dx + letters.x1) - ink.x1 ? dx + letters.x0 : dx + letters.x1;
        }
        const int edge = static_cast<int>(std::ceil(scale));
        for (int x = letters.isEmpty() ? 0 : letters.x0 + edge; x <= letters.x1 - edge; ++x) {
            if (letters.top(x) < 0)
                continue;
            const int at = static_cast<int>(dx) + x;
            int drawnTop = std::numeric_limits<int>::max();
            int drawnBottom = -1;
            for (int near = at - 1; near <= at + 1; ++near) {
                if (ink.top(near) < 0)
                    continue;
                drawnTop = std::min(drawnTop, ink.top(near));
                drawnBottom = std::max(drawnBottom, ink.bottom(near));
            }
            const double gap = drawnBottom < 0
                ? std::numeric_limits<double>::infinity()
                : std::max((drawnTop - dy) - letters.top(x), letters.bottom(x) - (drawnBottom - dy));
            if (gap > missing) {
                missing = gap;
                worstColumn = dx + x;
            }
        }
        const double spread = std::max({ dx + whole.x0 - ink.x0, ink.x1 - (dx + whole.x1),
            dy + whole.y0 - ink.y0, ink.y1 - (dy + whole.y1) });
        if (missing <= allowedMissing && spread <= allowedSpread)
            return {};
        std::snprintf(detail, sizeof detail,
            "ink %d..%d x %d..%d where the whole text is %.1f..%.1f x %.1f..%.1f; %.0f pixels missing at "
            "column %.0f",
            ink.x0, ink.x1, ink.y0, ink.y1, dx + whole.x0, dx + whole.x1, dy + whole.y0, dy + whole.y1,
            missing, worstColumn);
        return detail;
    }

    kit::GtkDesktop& m_desktop;
    kit::GlibMainQueue& m_queue;
    std::string m_pictures;
    kit::GtkPanel* m_panel { nullptr };
    std::shared_ptr<kit::Window> m_window;
    int m_checked { 0 };
    int m_failures { 0 };
};

std::vector<vidar::FriendSearchView::Candidate> searchCandidates()
{
    return {
        { .name = "Сэм", .handle = "@sam", .tagline = "", .presetStep = 1, .relation = "" },
        { .name = "Нина", .handle = "@nina", .tagline = "", .presetStep = 2, .relation = "pending_out" },
        { .name = "Кай", .handle = "@kai", .tagline = "", .presetStep = 3, .relation = "pending_in" },
        { .name = "Роза", .handle = "@rosa", .tagline = "", .presetStep = 4, .relation = "friend" },
    };
}

std::vector<vidar::HubFriendItem> hubFriends()
{
    const char* names[] = { "Аня", "Крис", "Мия", "Лев", "Тэо" };
    std::vector<vidar::HubFriendItem> items;
    for (int64_t i = 0; i < 5; ++i) {
        items.push_back({ .index = i,
            .name = names[i],
            .alive = i != 3,
            .nowText = i == 0 ? "пьёт кофе" : "",
            .sleeping = i == 3,
            .pinnable = true,
            .onShelf = true,
            .shelfToggle = false });
    }
    return items;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    kit::GlibMainQueue queue;
    core::MainQueue::setMain(&queue);
    auto opened = kit::GtkDesktop::open();
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        return 2;
    }
    auto& desktop = **opened;
    desktop.installAsCurrent();
    int failures = 0;
    int checked = 0;
    {
        Probe probe(desktop, queue, argc > 1 ? argv[1] : "");
        if (!probe.isOnScreen()) {
            std::fprintf(stderr, "the window did not come on screen\n");
            return 2;
        }
        probe.pointerAway();
        probe.round("pills", [](kit::View& stage) {
            const char* words[] = { "завершить", "выйти", "зайти", "постучаться" };
            double y = 460;
            for (const char* word : words) {
                auto pill = vidar::TogetherEndButton::create();
                stage.addSubview(pill);
                pill->setTitle(word);
                pill->show({ 20, y });
                y -= 40;
            }
            auto tray = vidar::CardActionTray::create({ vidar::TrayAction::ping, vidar::TrayAction::message,
                vidar::TrayAction::invite, vidar::TrayAction::leave });
            stage.addSubview(tray);
            tray->show({ 200, 440 });
        });
        probe.round("search", [](kit::View& stage) {
            auto search = vidar::FriendSearchView::create();
            stage.addSubview(search);
            search->candidates = searchCandidates();
            search->show({ 20, 20 });
        });
        probe.round("assembly", [](kit::View& stage) {
            auto pick = vidar::TogetherPickPanel::create();
            stage.addSubview(pick);
            pick->configure({ { 0, "Аня", true }, { 1, "Крис", true }, { 2, "Мия", false },
                                { 3, "Лев", true }, { 4, "Тэо", false } },
                std::nullopt, std::nullopt);
            pick->show({ 20, 20 });
        });
        probe.round("hub", [](kit::View& stage) {
            auto hub = vidar::TogetherHubView::create();
            stage.addSubview(hub);
            hub->unlocks = { "coffee", "lofi", "study", "work", "idle", "coffee_break" };
            hub->configure(vidar::HubTab::together, hubFriends(), {},
                vidar::HubSceneInfo {
                    .title = "ты и Аня · пьют кофе", .members = { 0 }, .includesOwner = true },
                std::nullopt, std::nullopt, { "Крис и Лев · учатся" }, nullptr);
            hub->show({ 20, 20 });
        });
        probe.round("join", [](kit::View& stage) {
            auto join = vidar::InviteJoinView::create();
            stage.addSubview(join);
            join->configure("Мира", vidar::HeadPresets::all()[3], "roster");
            join->show({ 20, 20 });
        });
        probe.round("editor", [](kit::View& stage) {
            auto studio = vidar::HeadStudioView::create();
            stage.addSubview(studio);
            studio->setMode(vidar::StudioMode::appearance);
            studio->setLook(vidar::OwnerAppearance::default_());
            studio->setHeightCap(kStage.height - 40);
            studio->layoutAppearance();
            studio->show({ 20, 20 });
        });
        failures = probe.failures();
        checked = probe.checked();
    }
    std::printf("[fit] %d labels checked, %d not whole\n", checked, failures);
    return failures == 0 && checked > 0 ? 0 : 1;
}
