#include "panels/SettingsView.h"

#include "PanelStage.h"
#include "cards/PopupText.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "rig/CloseGlyphButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vidar::AppSettings;
using vidar::SettingsView;
using Toggle = vidar::SettingsView::Toggle;
using Privacy = vidar::AppSettings::NowPrivacy;

class SettingsViewTest : public test::PanelStage {
protected:
    SettingsViewTest()
    {
        mount(view);
        view->onToggle = [this](Toggle toggle, bool on) { toggles.emplace_back(toggle, on); };
        view->onPrivacy = [this](Privacy privacy) { privacies.push_back(privacy); };
        view->onClose = [this] { ++closes; };
    }

    void open(const AppSettings& settings = {})
    {
        view->configure(settings);
        view->show({ 100, 100 });
        run(0.6);
    }

    std::shared_ptr<SettingsView> view = SettingsView::create();
    std::vector<std::pair<Toggle, bool>> toggles;
    std::vector<Privacy> privacies;
    int closes = 0;
};

TEST_F(SettingsViewTest, SevenSwitchesInTheirOrderEachFiringItsOwn)
{
    EXPECT_EQ(static_cast<int>(Toggle::compact), 4);
    AppSettings settings;
    settings.showPresence = true;
    settings.showEvents = false;
    settings.showTogether = true;
    settings.systemNotifications = false;
    settings.quietHours = true;
    settings.alwaysOnTop = false;
    settings.compact = true;
    open(settings);
    struct Case {
        std::string label;
        Toggle toggle;
        bool stored;
    };
    const Case cases[] = {
        { "Я на месте", Toggle::presence, true },
        { "Показывать события", Toggle::events, false },
        { "Кругу видно, с кем я вместе", Toggle::showTogether, true },
        { "Системные уведомления", Toggle::notifications, false },
        { "Тихие часы ночью", Toggle::quietHours, true },
        { "Поверх других окон", Toggle::alwaysOnTop, false },
        { "Компактный режим", Toggle::compact, true },
    };
    ASSERT_EQ(SettingsView::rows().size(), std::size(cases));
    double previousY = view->frame().height();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SettingsView::rows()[i].label, c.label);
        EXPECT_EQ(SettingsView::rows()[i].toggle, c.toggle);
        auto* row = view->row(c.toggle);
        ASSERT_TRUE(row);
        EXPECT_EQ(view->interactives()[i].get(), row);
        EXPECT_EQ(row->frame().size, (kit::Size { 232, 30 }));
        EXPECT_EQ(row->frame().minX(), 16);
        // Rows go down 36 points at a time.
        if (i > 0) {
            EXPECT_DOUBLE_EQ(row->frame().minY(), previousY - 36);
        }
        previousY = row->frame().minY();
        EXPECT_EQ(view->isOn(c.toggle), c.stored);

        toggles.clear();
        click(*row);
        EXPECT_EQ(toggles, (std::vector<std::pair<Toggle, bool>> { { c.toggle, !c.stored } }));
        EXPECT_EQ(view->isOn(c.toggle), !c.stored);
    }
}

TEST_F(SettingsViewTest, AClickOnTheTitleFlipsTheSwitchAndTheKnobSlides)
{
    open();
    auto* row = view->row(Toggle::quietHours);
    ASSERT_TRUE(row);
    auto knob = [&] {
        for (const auto& child : row->subviews()) {
            for (const auto& layer : child->layer()->sublayers()) {
                if (layer->name() == "setting.knob")
                    return layer;
            }
        }
        return std::shared_ptr<kit::Layer>();
    };
    ASSERT_TRUE(knob());
    EXPECT_EQ(knob()->position().x, 3);
    // Near the left end of the row, on its title.
    host->click(inWindow(*row, { 6, 15 }));
    EXPECT_EQ(toggles, (std::vector<std::pair<Toggle, bool>> { { Toggle::quietHours, true } }));
    EXPECT_EQ(knob()->position().x, 19);
    // A release 2 points outside the row still counts; 3 points does not.
    host->mouseDown(inWindow(*row, { 100, 15 }));
    host->mouseUp(inWindow(*row, { 100, 31.5 }));
    EXPECT_EQ(toggles.size(), 2u);
    host->mouseDown(inWindow(*row, { 100, 15 }));
    host->mouseUp(inWindow(*row, { 100, 33 }));
    EXPECT_EQ(toggles.size(), 2u);
}

TEST_F(SettingsViewTest, TheAudienceFiresOnlyOnAChange)
{
    open();
    EXPECT_EQ(view->selectedPrivacy(), Privacy::friends);
    auto* segment = view->segment();
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->frame().size, (kit::Size { 232, 26 }));
    const kit::Point friends = inWindow(*segment, { 3 + 56, 13 });
    const kit::Point nobody = inWindow(*segment, { 232 - 3 - 56, 13 });
    host->click(friends);
    EXPECT_TRUE(privacies.empty());
    host->click(nobody);
    EXPECT_EQ(privacies, (std::vector<Privacy> { Privacy::nobody }));
    EXPECT_EQ(view->selectedPrivacy(), Privacy::nobody);
    host->click(nobody);
    // Between the pills, more than a point from either, nothing happens.
    host->click(inWindow(*segment, { 116, 13 }));
    EXPECT_EQ(privacies.size(), 1u);
    host->click(friends);
    EXPECT_EQ(privacies, (std::vector<Privacy> { Privacy::nobody, Privacy::friends }));

    // A new configure shows what is stored.
    AppSettings stored;
    stored.nowPrivacy = Privacy::nobody;
    view->configure(stored);
    EXPECT_EQ(view->selectedPrivacy(), Privacy::nobody);
}

TEST_F(SettingsViewTest, TheThemeLineIsNoControlAndTheCloseButtonCloses)
{
    open();
    ASSERT_EQ(view->interactives().size(), 9u);
    EXPECT_EQ(view->interactives().back().get(), view->closeButton().get());
    EXPECT_EQ(view->interactives()[7].get(), view->segment());
    // The theme line lies 38 points under the segment's top; nothing there takes the pointer.
    const kit::Rect segment = view->segment()->frame();
    EXPECT_EQ(view->interactiveView({ 30, segment.minY() - 26 }), nullptr);
    EXPECT_EQ(view->interactiveView({ 200, segment.minY() - 26 }), nullptr);
    // Each control within 2 points.
    auto* first = view->row(Toggle::presence);
    EXPECT_EQ(view->interactiveView({ first->frame().minX() - 2, first->frame().midY() }), first);
    EXPECT_EQ(view->interactiveView({ first->frame().minX() - 3, first->frame().midY() }), nullptr);
    EXPECT_EQ(view->closeButton()->frame().origin, (kit::Point { 228, view->frame().height() - 36 }));
    click(*view->closeButton());
    EXPECT_EQ(closes, 1);
}

TEST_F(SettingsViewTest, TheHeightIsTheFixedPartAndTheTwoTexts)
{
    const double title = vidar::roundedLabel("Настройки", 15, kit::FontWeight::semibold, kit::Color::white())
                             ->frame()
                             .height();
    const double caption
        = vidar::roundedLabel("КОМУ ВИДЕН СТАТУС", 9.5, kit::FontWeight::semibold, kit::Color::white())
              ->frame()
              .height();
    view->configure({});
    EXPECT_EQ(view->frame().size, (kit::Size { 264, 370 + title + caption }));
    EXPECT_EQ(view->layer()->backgroundColor(), kit::Color::fromRGB255(18, 18, 24));
}

TEST_F(SettingsViewTest, ShowingAgainMovesWithoutASecondReveal)
{
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(view->alpha(), 0);
    open();
    run(1.5);
    EXPECT_FALSE(view->layer()->animation("reveal"));
    view->show({ 120, 130 });
    EXPECT_EQ(view->frame().origin, (kit::Point { 120, 130 }));
    EXPECT_FALSE(view->layer()->animation("reveal"));
    view->hide();
    EXPECT_FALSE(view->isShown());
    run(0.3);
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_TRUE(view->isHidden());
    // Shown again, it grows out of its anchor once more.
    view->show({ 120, 130 });
    EXPECT_TRUE(view->layer()->animation("reveal"));
    EXPECT_TRUE(view->layer()->animation("fade"));
}

} // namespace
