/*
 * Checks a push button in a headless window: its look for three kinds, the centring of its title,
 * and what a press does. The look tests read the view and its layer directly, while the press
 * tests send events through a window host to a button lying on a recording background. That
 * background shows whether an event slipped past the button. The last test lets the tap callback
 * drop the owners of the button it came from.
 */
#include "panels/OnboardingButton.h"

#include "kit/AffineTransform.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/headless/HeadlessWindowHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace onboarding_button_test {

using vidar::OnboardingButton;
using Kind = OnboardingButton::Kind;

TEST(OnboardingButton, EachKindHasItsLook)
{
    struct Case {
        Kind kind;
        double height;
        double corner;
        std::optional<kit::Color> background;
        double borderWidth;
        kit::Color border;
        kit::Font font;
        kit::Color title;
    };
    // A background of nullopt means the layer has no colour set at all, which is distinct from a
    // fully transparent one.
    const Case cases[] = {
        { Kind::filled, 46, 14, kit::Color::fromRGB255(255, 179, 122, 0.95), 0, kit::Color::white(0),
            kit::Font::rounded(15, kit::FontWeight::semibold), kit::Color::fromRGB255(42, 22, 8) },
        { Kind::outlined, 46, 14, kit::Color::white(0.06), 1, kit::Color::white(0.14),
            kit::Font::rounded(15, kit::FontWeight::medium), kit::Color::white(0.85) },
        { Kind::text, 30, 8, std::nullopt, 0, kit::Color::white(0),
            kit::Font::rounded(13, kit::FontWeight::medium), kit::Color::white(0.5) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        auto button = OnboardingButton::create("Далее", c.kind, 160);
        EXPECT_EQ(button->frame(), (kit::Rect { 0, 0, 160, c.height }));
        EXPECT_EQ(OnboardingButton::height(c.kind), c.height);
        EXPECT_EQ(button->kind(), c.kind);
        const auto& layer = *button->layer();
        EXPECT_EQ(layer.cornerRadius(), c.corner);
        EXPECT_EQ(layer.cornerCurve(), kit::CornerCurve::continuous);
        EXPECT_EQ(layer.backgroundColor(), c.background);
        EXPECT_EQ(layer.borderWidth(), c.borderWidth);
        // A border of zero width draws nothing, so its colour is compared only for the outlined
        // kind.
        if (c.borderWidth > 0) {
            EXPECT_EQ(layer.borderColor(), c.border);
        }
        EXPECT_EQ(button->label()->font(), c.font);
        EXPECT_EQ(button->label()->textColor(), c.title);
        EXPECT_EQ(button->title(), "Далее");
        // The label is centred in the button: 160 / 2 = 80 across, and 23 or 15 up for heights of
        // 46 and 30.
        EXPECT_DOUBLE_EQ(button->label()->frame().midX(), 80);
        EXPECT_DOUBLE_EQ(button->label()->frame().midY(), c.height / 2);
    }
}

TEST(OnboardingButton, ALongerTitleKeepsTheFrameAndIsCentredAgain)
{
    auto button = OnboardingButton::create("ок", Kind::outlined, 200);
    const double narrow = button->label()->frame().width();
    button->setTitle("Скопировать ссылку");
    EXPECT_EQ(button->frame(), (kit::Rect { 0, 0, 200, 46 }));
    EXPECT_EQ(button->title(), "Скопировать ссылку");
    EXPECT_GT(button->label()->frame().width(), narrow);
    EXPECT_DOUBLE_EQ(button->label()->frame().midX(), 100);
    EXPECT_DOUBLE_EQ(button->label()->frame().midY(), 23);
}

// A window's background that would move the window by a press and drag on it, recording what reaches it.
class Background final : public kit::View {
public:
    // The constructor is private, so std::make_shared could not reach it and the pointer is
    // wrapped here.
    static std::shared_ptr<Background> create(const kit::Rect& frame)
    {
        return std::shared_ptr<Background>(new Background(frame));
    }
    std::vector<std::string> heard;

protected:
    void mouseDown(const kit::MouseEvent&) override { heard.push_back("down"); }
    void mouseDragged(const kit::MouseEvent&) override { heard.push_back("drag"); }
    void mouseUp(const kit::MouseEvent&) override { heard.push_back("up"); }

private:
    explicit Background(const kit::Rect& frame)
        : kit::View(frame)
    {
    }
};

// A 200 by 46 button at (50, 77) sits in the middle of a 300 by 200 window, leaving room on each
// side for releases outside it. The background starts at the window's origin, so the button's
// frame can be used as window coordinates. The tap callback holds this, so an instance must stay
// where it was built.
struct Pressing {
    kit::HeadlessWindowHost host { { 300, 200 } };
    std::shared_ptr<Background> background = Background::create({ 0, 0, 300, 200 });
    std::shared_ptr<OnboardingButton> button = OnboardingButton::create("Присоединиться", Kind::filled, 200);
    int taps = 0;

    Pressing()
    {
        host.contentView().addSubview(background);
        button->setFrameOrigin({ 50, 77 });
        background->addSubview(button);
        button->onTap = [this] { ++taps; };
    }
    kit::Rect frame() const { return button->frame(); }
    kit::AffineTransform transform() const { return button->layer()->affineTransform(); }
};

TEST(OnboardingButton, ReleasingWithinFourPointsOfTheEdgeTaps)
{
    struct Case {
        const char* name;
        kit::Point release;
        int taps;
    };
    // Used only to learn the frame, x 50 to 250 and y 77 to 123, that the release points are built
    // from. Each case then gets its own window, so no tap count or pressed state carries over.
    Pressing probe;
    const kit::Rect f = probe.frame();
    const Case cases[] = {
        { "inside", f.center(), 1 },
        { "3 pt right", { f.maxX() + 3, f.midY() }, 1 },
        { "3 pt below", { f.midX(), f.minY() - 3 }, 1 },
        { "3 pt above and left", { f.minX() - 3, f.maxY() + 3 }, 1 },
        { "5 pt right", { f.maxX() + 5, f.midY() }, 0 },
        { "5 pt above", { f.midX(), f.maxY() + 5 }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pressing press;
        press.host.mouseDown(press.frame().center());
        EXPECT_EQ(press.transform(), kit::AffineTransform::makeScale(0.97, 0.97));
        // Shrinking about its centre: the frame and so the hit area stay.
        EXPECT_EQ(press.frame(), f);
        EXPECT_EQ(press.taps, 0);
        press.host.dragMouse(c.release);
        press.host.mouseUp(c.release);
        EXPECT_EQ(press.taps, c.taps);
        EXPECT_EQ(press.transform(), kit::AffineTransform());
        // The press, the drag and the release stay with the button: the background never moves the
        // window under it.
        EXPECT_TRUE(press.background->heard.empty());
    }
}

TEST(OnboardingButton, TakesTheFirstClickAndATapMayReleaseTheButton)
{
    Pressing press;
    EXPECT_TRUE(press.button->acceptsFirstMouse({}));
    // Watches the button without owning it, so expiry proves that the last owner let go.
    std::weak_ptr<OnboardingButton> weak = press.button;
    // The superview and the fixture each hold the button, so both must let go. The closure lives
    // in the button's onTap, which is why nothing follows the reset.
    press.button->onTap = [&press] {
        ++press.taps;
        press.button->removeFromSuperview();
        press.button.reset();
    };
    // frame() goes through press.button, which is null after the tap, so the point is taken first.
    const kit::Point middle = press.frame().center();
    press.host.click(middle);
    EXPECT_EQ(press.taps, 1);
    EXPECT_TRUE(weak.expired());
}

} // namespace onboarding_button_test
