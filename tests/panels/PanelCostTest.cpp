#include "PanelStage.h"
#include "kit/Layer.h"
#include "kit/LayerCompositor.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"
#include "model/AppSettings.h"
#include "panels/HistoryPanelView.h"
#include "panels/HistoryRowView.h"
#include "panels/NowComposerView.h"
#include "panels/SettingsView.h"
#include "panels/UnreadPanelView.h"
#include "support/CompositorSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vidar::HistoryEntry;
using vidar::HistoryPanelView;
using Kind = vidar::HistoryEntry::Kind;

constexpr double kScale = 2;

std::vector<HistoryEntry> history(int count)
{
    std::vector<HistoryEntry> entries;
    const std::string names[] = { "Аня", "Боря", "Вера", "Гоша", "Дина" };
    for (int i = 0; i < count; ++i) {
        entries.push_back(HistoryEntry {
            .id = core::randomUuid(),
            .ts = vidar::Date { 800'000'000 - 400.0 * i },
            .friendIndex = i % 5,
            .name = names[i % 5],
            .mine = i % 3 == 0,
            .kind = i % 2 ? Kind::bubble("как дела? 🙂") : Kind::gesture("👋", "привет"),
        });
    }
    return entries;
}

// A popover in a window whose picture a compositor keeps, as the shelf's window does.
class PanelCostTest : public test::PanelStage {
protected:
    const std::vector<kit::DeviceRect>& frame()
    {
        run(1.0 / 60);
        host->window().layoutIfNeeded();
        const auto& root = *host->panel().rootLayer();
        return compositor.update(root, { root.bounds().origin, host->window().frame().size }, kScale);
    }
    // Frames until nothing is left to draw, as the window's frames run while the panel opens.
    void settle()
    {
        for (int i = 0; i < 120; ++i)
            frame();
    }
    // The device rectangle of a view, rows from the top of the window.
    kit::DeviceRect deviceRect(const kit::View& view) const
    {
        const kit::Rect rect = view.convertRectToView(view.bounds(), nullptr);
        const double height = host->window().frame().height();
        return { static_cast<int>(rect.minX() * kScale), static_cast<int>((height - rect.maxY()) * kScale),
            static_cast<int>(rect.width() * kScale), static_cast<int>(rect.height() * kScale) };
    }
    static bool inside(const kit::DeviceRect& rect, const kit::DeviceRect& area, int slack)
    {
        return rect.x >= area.x - slack && rect.y >= area.y - slack
            && rect.x + rect.width <= area.x + area.width + slack
            && rect.y + rect.height <= area.y + area.height + slack;
    }

    kit::LayerCompositor compositor;
};

TEST_F(PanelCostTest, AnOpenPanelThatDoesNotChangeDrawsNothing)
{
    struct Case {
        const char* name;
        std::function<std::shared_ptr<kit::View>()> open;
    };
    const Case cases[] = {
        { "history",
            [] {
                auto panel = HistoryPanelView::create();
                panel->configure({}, history(80), {}, vidar::Date { 800'000'000 }, nullptr, nullptr);
                panel->show({ 40, 40 });
                return panel;
            } },
        { "unread",
            [] {
                auto panel = vidar::UnreadPanelView::create();
                (void)panel->configure({}, history(20), vidar::Date { 800'000'000 }, nullptr);
                panel->show({ 40, 40 });
                return panel;
            } },
        { "settings",
            [] {
                auto panel = vidar::SettingsView::create();
                panel->configure({});
                panel->show({ 40, 40 });
                return panel;
            } },
        { "now composer",
            [] {
                auto panel = vidar::NowComposerView::create();
                panel->show({ 40, 40 }, std::nullopt, 868);
                return panel;
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        compositor.setNeedsFullRepaint();
        auto panel = c.open();
        mount(panel, { 920, 700 });
        settle();
        EXPECT_TRUE(compositor.isSettled());
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(frame().empty());
        EXPECT_FALSE(time.engine.needsFrame());
    }
}

TEST_F(PanelCostTest, ScrollingTheHistoryRedrawsOnlyTheList)
{
    auto panel = HistoryPanelView::create();
    panel->configure({}, history(80), {}, vidar::Date { 800'000'000 }, nullptr, nullptr);
    mount(panel, { 400, 320 });
    panel->show({ 40, 40 });
    settle();
    const kit::DeviceRect list = deviceRect(*panel->scroll());

    host->scrollWheel(centreOf(*panel->scroll()), -1);
    const auto damage = frame();
    ASSERT_FALSE(damage.empty());
    for (const auto& rect : damage)
        EXPECT_TRUE(inside(rect, list, 2))
            << rect.x << " " << rect.y << " " << rect.width << " " << rect.height;
    // The first move keeps pictures of the rows in sight; from then on they are only moved, and only
    // the rows that come into sight are drawn.
    settle();
    host->scrollWheel(centreOf(*panel->scroll()), -1);
    frame();
    // A notch scrolls about a row and a quarter: at most three rows' worth of layers (row, heads, text)
    // come into sight, against some fifty pictures kept of the rows on screen.
    EXPECT_LE(compositor.picturesDrawnInLastUpdate(), 9u);
    EXPECT_GE(compositor.keptPictureCount(), 30u);
    // And what is shown is what a fresh drawing shows.
    const auto& root = *host->panel().rootLayer();
    test::expectSamePicture(
        test::reference(root, host->window().frame().size, kScale), compositor.image(), "scrolled history");
}

} // namespace
