#include "cards/TimeBadge.h"

#include "cards/TimeBadgeView.h"
#include "kit/Label.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using vidar::Date;
using vidar::TimeBadge;

const Date kNow { 800'000'000 };

TEST(TimeBadge, AgoAndElapsedByAge)
{
    struct Case {
        double age;
        std::string ago;
        std::optional<std::string> elapsed;
    };
    const Case cases[] = {
        { -300, "now", std::nullopt },
        { 0, "now", std::nullopt },
        { 59.9, "now", std::nullopt },
        { 60, "1m", "1m" },
        { 90, "1m", "1m" },
        { 3599, "59m", "59m" },
        { 3600, "1h", "1h" },
        { 3 * 3600 + 1800, "3h", "3h" },
        { 86399, "23h", "23h" },
        { 86400, "вчера", "24h" },
        { 172799, "вчера", "47h" },
        { 172800, "давно", "48h" },
        { 100 * 3600, "давно", "100h" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        EXPECT_EQ(TimeBadge::ago(kNow - c.age, kNow), c.ago);
        EXPECT_EQ(TimeBadge::elapsed(kNow - c.age, kNow), c.elapsed);
    }
    EXPECT_EQ(TimeBadge::ago(kNow - 1e300, kNow), "давно");
    // However far back, the hours are printed whole and never wrap around.
    const auto far = TimeBadge::elapsed(kNow - 1e300, kNow);
    ASSERT_TRUE(far);
    EXPECT_EQ(far->back(), 'h');
    EXPECT_GT(far->size(), 290u);
    EXPECT_EQ(far->find('-'), std::string::npos);
}

TEST(TimeBadgeView, StartsHiddenAndSizesToItsText)
{
    auto badge = vidar::TimeBadgeView::create();
    EXPECT_TRUE(badge->isHidden());
    EXPECT_EQ(badge->frame(), (kit::Rect {}));

    const kit::Font& font = vidar::TimeBadgeView::font();
    EXPECT_EQ(font.size, 10);
    EXPECT_EQ(font.weight, kit::FontWeight::semibold);
    EXPECT_EQ(font.design, kit::FontDesign::rounded);
    EXPECT_TRUE(font.monospacedDigits);

    struct Case {
        vidar::CaptionForm form;
        double alpha;
    };
    for (const auto& c : { Case { vidar::CaptionForm::fresh, 0.92 }, Case { vidar::CaptionForm::aged, 0.80 },
             Case { vidar::CaptionForm::status, 0.76 } }) {
        SCOPED_TRACE(c.alpha);
        badge->set("12m", c.form);
        EXPECT_FALSE(badge->isHidden());
        EXPECT_EQ(badge->label()->textColor(), kit::Color::white(c.alpha));
        EXPECT_EQ(badge->label()->frame(), (kit::Rect { { 0, 0 }, badge->label()->fittingSize() }));
        EXPECT_EQ(badge->frame().size, badge->label()->frame().size);
        EXPECT_EQ(badge->outline()->frame(), badge->label()->frame());
        EXPECT_EQ(badge->outline()->text(), "12m");
        ASSERT_TRUE(badge->outline()->outline());
        EXPECT_FALSE(badge->outline()->outline()->filled);
        EXPECT_EQ(badge->outline()->outline()->color, kit::Color::black(0.8));
    }
    // Digits keep their width: one time is as wide as another.
    const double width = badge->frame().width();
    badge->set("11m", vidar::CaptionForm::status);
    EXPECT_EQ(badge->frame().width(), width);

    for (const auto& hidden : { std::optional<std::string> {}, std::optional<std::string> { "" } }) {
        badge->set("5m", vidar::CaptionForm::fresh);
        badge->set(hidden, vidar::CaptionForm::fresh);
        EXPECT_TRUE(badge->isHidden());
        EXPECT_EQ(badge->frame().size, (kit::Size { 0, 0 }));
        EXPECT_EQ(badge->label()->text(), "");
    }
}

} // namespace
