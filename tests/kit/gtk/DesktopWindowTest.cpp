// Windows of views on the real desktop: a kit::Window on a GtkPanel, driven with xdotool.

#include "DesktopFixture.h"
#include "kit/Animation.h"
#include "kit/AnimationEngine.h"
#include "kit/CurrentInput.h"
#include "kit/EventDispatcher.h"
#include "kit/GeneralPasteboard.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "kit/TextField.h"
#include "kit/Transaction.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/gtk/GtkPanel.h"
#include "kit/gtk/X11Capture.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using kit::GtkPanel;
using kit::MouseEvent;
using kit::Point;
using kit::Rect;
using kit::Size;
using kit::TrackingArea;
using kit::View;

using Log = std::vector<std::string>;

std::string formatPoint(Point point)
{
    auto number = [](double value) {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
        return text;
    };
    return number(point.x) + "," + number(point.y);
}

// A view that writes the pointer events it hears into a log as "name:event x,y", the point in its own
// coordinates. It acts on the first click, as the views of a panel that never takes the focus must.
class Recorder : public View {
public:
    static std::shared_ptr<Recorder> create(std::string name, const Rect& frame, Log& log)
    {
        return std::shared_ptr<Recorder>(new Recorder(std::move(name), frame, log));
    }

    bool acceptsFirstMouse(const MouseEvent&) const override { return true; }
    void track()
    {
        addTrackingArea(bounds(), TrackingArea::mouseEnteredAndExited | TrackingArea::activeAlways);
    }

    int layouts { 0 };

protected:
    void mouseDown(const MouseEvent& event) override { record("down", event); }
    void mouseUp(const MouseEvent& event) override { record("up", event); }
    void mouseEntered(const MouseEvent&) override { m_log.push_back(m_name + ":entered"); }
    void mouseExited(const MouseEvent&) override { m_log.push_back(m_name + ":exited"); }
    // Layout that shows: a layout done after the window drew would need a drawing of its own.
    void layout() override
    {
        ++layouts;
        layer()->setCornerRadius(bounds().width() / 10);
    }

private:
    Recorder(std::string name, const Rect& frame, Log& log)
        : View(frame)
        , m_name(std::move(name))
        , m_log(log)
    {
    }

    void record(const char* what, const MouseEvent& event)
    {
        m_log.push_back(
            m_name + ":" + what + " " + formatPoint(convertPointFromView(event.locationInWindow, nullptr)));
    }

    std::string m_name;
    Log& m_log;
};

// An animation that changes nothing and counts how often it is shown, and when first.
class CountingAnimation final : public kit::Animation {
public:
    struct Count {
        int evaluations { 0 };
        int64_t first { 0 };
    };
    CountingAnimation(std::shared_ptr<Count> count, double seconds)
        : m_count(std::move(count))
    {
        duration = seconds;
    }
    std::unique_ptr<kit::Animation> clone() const override
    {
        return std::make_unique<CountingAnimation>(*this);
    }
    void apply(double, double, kit::AnimationTarget&) const override
    {
        if (m_count->evaluations++ == 0)
            m_count->first = g_get_monotonic_time();
    }

private:
    std::shared_ptr<Count> m_count;
};

// Sets the display's keyboard layouts for its lifetime and then puts back the ones it had.
class KeyboardLayouts {
public:
    explicit KeyboardLayouts(const std::string& layouts)
        : m_previous(query())
        , m_set(!m_previous.empty() && run("setxkbmap -layout " + layouts))
    {
    }
    ~KeyboardLayouts()
    {
        if (m_set)
            run("setxkbmap " + m_previous);
    }
    KeyboardLayouts(const KeyboardLayouts&) = delete;
    KeyboardLayouts& operator=(const KeyboardLayouts&) = delete;

    bool isSet() const { return m_set; }

private:
    static bool run(const std::string& command)
    {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }

    // The layouts and variants in force, as setxkbmap arguments; empty when they cannot be read.
    static std::string query()
    {
        FILE* pipe = popen("setxkbmap -query 2>/dev/null", "r");
        if (!pipe)
            return {};
        std::string arguments;
        char line[256];
        while (std::fgets(line, sizeof line, pipe)) {
            std::string text(line);
            const auto colon = text.find(':');
            if (colon == std::string::npos)
                continue;
            const std::string key = text.substr(0, colon);
            const auto start = text.find_first_not_of(" \t", colon + 1);
            const auto end = text.find_last_not_of(" \t\n");
            if (start == std::string::npos || end < start)
                continue;
            const std::string value = text.substr(start, end - start + 1);
            // Layout names are plain words and commas; anything else is not passed to a shell.
            if (value.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_,-()") != std::string::npos)
                continue;
            if (key == "layout" || key == "variant")
                arguments += " -" + key + " " + value;
        }
        pclose(pipe);
        return arguments.find("-layout") == std::string::npos ? std::string() : arguments;
    }

    std::string m_previous;
    bool m_set;
};

class DesktopWindowTest : public test::DesktopTest {
protected:
    void TearDown() override
    {
        // The window's panel must go before the desktop it was made on.
        window.reset();
        DesktopTest::TearDown();
    }

    // A window of views in a panel at `frame`, shown and mapped.
    void open(const Rect& frame)
    {
        auto owned = std::make_unique<GtkPanel>(*desktop, frame);
        panel = owned.get();
        window = kit::Window::create(std::move(owned));
        // Drawn all over: a window is there, and takes clicks, only where it draws something.
        window->contentView()->layer()->setBackgroundColor(kit::Color::fromHex(0x202028));
        panel->orderFront();
        ASSERT_TRUE(runUntil([&] { return panel->isOnScreen(); }));
        settle();
    }

    // The root-window pixel of a window point, as xdotool wants it ("x y", y down).
    std::string pixel(Point point) const
    {
        const Point screen = window->convertPointToScreen(point);
        return std::to_string(static_cast<int>(screen.x)) + " "
            + std::to_string(rootHeight() - static_cast<int>(screen.y));
    }

    bool clickAt(Point point) { return xdotool("mousemove " + pixel(point) + " click 1"); }

    // A shown window holding one orange card, drawn and with the loop come to rest: a layer to
    // animate.
    std::shared_ptr<Recorder> openWithCard()
    {
        open({ 300, 300, 320, 240 });
        auto content = window->contentView();
        content->layer()->setBackgroundColor(kit::Color::fromHex(0x202028));
        auto card = Recorder::create("card", { 20, 20, 120, 100 }, log);
        card->layer()->setBackgroundColor(kit::Color::fromHex(0xFF8A5B));
        content->addSubview(card);
        EXPECT_TRUE(runUntil([&] { return panel->renderCount() > 0; }));
        EXPECT_TRUE(waitUntilQuiet());
        return card;
    }

    // Runs until the log holds `count` lines (or gives up), then returns it.
    const Log& waitForLog(size_t count)
    {
        runUntil([&] { return log.size() >= count; });
        return log;
    }

    GtkPanel* panel { nullptr };
    std::shared_ptr<kit::Window> window;
    Log log;
};

TEST_F(DesktopWindowTest, AClickLandsOnTheNestedViewUnderItAtItsOwnPoint)
{
    open({ 300, 300, 320, 240 });
    auto outer = Recorder::create("outer", { 40, 30, 200, 150 }, log);
    auto inner = Recorder::create("inner", { 50, 40, 80, 60 }, log);
    outer->addSubview(inner);
    window->contentView()->addSubview(outer);

    // Window (100, 85) is 10 right of the inner view's left edge and 15 above its bottom.
    ASSERT_TRUE(clickAt({ 100, 85 }));
    EXPECT_EQ(waitForLog(2), (Log { "inner:down 10,15", "inner:up 10,15" }));

    // Beside the inner view, the outer one takes it.
    log.clear();
    ASSERT_TRUE(clickAt({ 60, 50 }));
    EXPECT_EQ(waitForLog(2), (Log { "outer:down 20,20", "outer:up 20,20" }));

    // A flipped superview counts its y from the top.
    log.clear();
    outer->setFlipped(true);
    ASSERT_TRUE(clickAt({ 60, 170 }));
    EXPECT_EQ(waitForLog(2), (Log { "outer:down 20,10", "outer:up 20,10" }));
}

TEST_F(DesktopWindowTest, AWindowIgnoringTheMouseLetsTheClickThroughToTheProgramBelow)
{
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    const Window below = other.openWindow(300, rootHeight() - 540, 320, 240);
    ASSERT_TRUE(runUntil([&] { return other.isMapped(below); }));
    open({ 300, 300, 320, 240 });
    auto spot = Recorder::create("spot", { 0, 0, 320, 240 }, log);
    window->contentView()->addSubview(spot);

    window->panel().setIgnoresMouseEvents(true);
    settle();
    // Window (60, 200) is 60 right of the left edge and 40 rows below the top.
    ASSERT_TRUE(clickAt({ 60, 200 }));
    ASSERT_TRUE(runUntil([&] { return !other.presses().empty(); }));
    settle();
    EXPECT_EQ(other.presses(), (std::vector<test::OtherClient::Press> { { below, 60, 40, 1 } }));
    EXPECT_EQ(log, Log {});

    window->panel().setIgnoresMouseEvents(false);
    settle();
    ASSERT_TRUE(clickAt({ 60, 200 }));
    EXPECT_EQ(waitForLog(2), (Log { "spot:down 60,200", "spot:up 60,200" }));
    EXPECT_EQ(other.presses().size(), 1u);
}

TEST_F(DesktopWindowTest, ThePointerCrossingAViewIsTrackedInAndOut)
{
    open({ 300, 300, 320, 240 });
    auto spot = Recorder::create("spot", { 100, 80, 60, 40 }, log);
    spot->track();
    window->contentView()->addSubview(spot);
    ASSERT_TRUE(xdotool("mousemove " + pixel({ 20, 20 })));
    settle();
    EXPECT_EQ(log, Log {});

    ASSERT_TRUE(xdotool("mousemove " + pixel({ 130, 100 })));
    EXPECT_EQ(waitForLog(1), (Log { "spot:entered" }));
    ASSERT_TRUE(xdotool("mousemove " + pixel({ 20, 20 })));
    EXPECT_EQ(waitForLog(2), (Log { "spot:entered", "spot:exited" }));

    // Straight from inside the view to outside the window: the window's own leave ends the entry.
    ASSERT_TRUE(xdotool("mousemove " + pixel({ 140, 90 })));
    waitForLog(3);
    ASSERT_TRUE(xdotool("mousemove 5 5"));
    EXPECT_EQ(waitForLog(4), (Log { "spot:entered", "spot:exited", "spot:entered", "spot:exited" }));
    EXPECT_EQ(window->dispatcher().pointerLocation(), std::nullopt);
}

TEST_F(DesktopWindowTest, TypingCopyingAndPastingInTextFields)
{
    desktop->installAsCurrent();
    open({ 300, 300, 320, 240 });
    auto first = kit::TextField::create({ 20, 180, 280, 30 });
    auto second = kit::TextField::create({ 20, 130, 280, 30 });
    window->contentView()->addSubview(first);
    window->contentView()->addSubview(second);

    // A click makes the field the first responder and asks the desktop for the keyboard focus.
    ASSERT_TRUE(clickAt({ 60, 195 }));
    ASSERT_TRUE(runUntil([&] { return window->isKey() && first->isEditing(); }));
    ASSERT_TRUE(xdotool("type --delay 20 'Hi there'"));
    ASSERT_TRUE(runUntil([&] { return first->text() == "Hi there"; })) << first->text();

    // Russian as its users type it: a second layout on the same keys, the letters on their own keys.
    KeyboardLayouts layouts("us,ru");
    ASSERT_TRUE(layouts.isSet());
    settle();
    ASSERT_TRUE(xdotool("type --delay 20 ' привет, ёж'"));
    ASSERT_TRUE(runUntil([&] { return first->text() == "Hi there привет, ёж"; })) << first->text();

    // Control-A, Control-C: the whole text goes to the desktop's clipboard, where others read it.
    ASSERT_TRUE(xdotool("key ctrl+a ctrl+c"));
    const std::string typed = "Hi there привет, ёж";
    ASSERT_TRUE(runUntil([&] {
        return first->selection() == kit::TextField::Selection { 0, typed.size() };
    }));
    settle();
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    other.requestClipboardText();
    ASSERT_TRUE(runUntil([&] { return other.clipboardAnswer().has_value(); }));
    EXPECT_EQ(*other.clipboardAnswer(), std::optional<std::string>(typed));

    // The second field, clicked, pastes it with Control-V.
    ASSERT_TRUE(clickAt({ 60, 145 }));
    ASSERT_TRUE(runUntil([&] { return second->isEditing(); }));
    EXPECT_FALSE(first->isEditing());
    ASSERT_TRUE(xdotool("key ctrl+v"));
    ASSERT_TRUE(runUntil([&] { return second->text() == typed; })) << second->text();
    EXPECT_EQ(first->text(), typed);
}

// Another program's window takes the keyboard while a field edits; a click back into that same field
// takes the keyboard back, so what is typed next lands in it. For a plain and a secure field alike.
TEST_F(DesktopWindowTest, AClickBackIntoTheEditingFieldTakesTheKeyboardBack)
{
    desktop->installAsCurrent();
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    const Window focused = other.openWindow(0, 0, 60, 60);
    ASSERT_TRUE(runUntil([&] { return other.isMapped(focused); }));
    open({ 300, 300, 320, 240 });
    struct Case {
        const char* name;
        std::shared_ptr<kit::TextField> field;
    };
    const Case cases[] = {
        { "plain", kit::TextField::create({ 20, 180, 280, 30 }) },
        { "secure", kit::TextField::createSecure({ 20, 130, 280, 30 }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->contentView()->addSubview(c.field);
        const Point inside = c.field->convertPointToView({ 260, 15 }, nullptr);
        other.takeFocus(focused);
        ASSERT_TRUE(runUntil([&] { return other.focus() == focused && !window->isKey(); }));
        ASSERT_TRUE(clickAt(inside));
        ASSERT_TRUE(runUntil([&] { return window->isKey() && c.field->isEditing(); }));
        ASSERT_TRUE(xdotool("type --delay 20 'ab'"));
        ASSERT_TRUE(runUntil([&] { return c.field->text() == "ab"; })) << c.field->text();

        other.takeFocus(focused);
        ASSERT_TRUE(runUntil([&] { return other.focus() == focused && !window->isKey(); }));
        EXPECT_TRUE(c.field->isEditing());
        ASSERT_TRUE(clickAt(inside));
        EXPECT_TRUE(runUntil([&] { return window->isKey(); }));
        ASSERT_TRUE(xdotool("type --delay 20 'cd'"));
        EXPECT_TRUE(runUntil([&] { return c.field->text() == "abcd"; })) << c.field->text();
    }
}

// A press on a button's title acts at once in a window without the keyboard focus: the title passes
// the press, and the first-click question, on to the button.
TEST_F(DesktopWindowTest, AClickOnAButtonsTitleActsWhileAnotherWindowHasTheFocus)
{
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    const Window focused = other.openWindow(0, 0, 60, 60);
    ASSERT_TRUE(runUntil([&] { return other.isMapped(focused); }));
    open({ 300, 300, 320, 240 });
    auto button = Recorder::create("button", { 40, 80, 200, 46 }, log);
    auto title = kit::Label::create("Далее");
    title->setFont(kit::Font::rounded(15, kit::FontWeight::semibold));
    title->sizeToFit();
    title->setFrameOrigin({ (200 - title->frame().width()) / 2, (46 - title->frame().height()) / 2 });
    button->addSubview(title);
    window->contentView()->addSubview(button);
    settle();
    other.takeFocus(focused);
    ASSERT_TRUE(runUntil([&] { return other.focus() == focused && !window->isKey(); }));
    ASSERT_TRUE(clickAt(title->convertPointToView(title->bounds().center(), nullptr)));
    ASSERT_TRUE(runUntil([&] { return log.size() == 2; })) << log.size();
    EXPECT_TRUE(log[0].starts_with("button:down ")) << log[0];
    EXPECT_TRUE(log[1].starts_with("button:up ")) << log[1];
}

TEST_F(DesktopWindowTest, TheWheelScrollsTheScrollViewUnderThePointer)
{
    desktop->installAsCurrent();
    open({ 300, 300, 320, 240 });
    auto scroll = kit::ScrollView::create({ 20, 20, 200, 200 });
    auto document = View::create({ 0, 0, 200, 2000 });
    document->setFlipped(true);
    scroll->setDocumentView(document);
    window->contentView()->addSubview(scroll);
    ASSERT_TRUE(runUntil([&] { return panel->renderCount() > 0; }));
    settle();
    ASSERT_EQ(scroll->visibleOrigin(), (Point { 0, 0 }));

    // Two notches towards the user: the document moves up by two lines.
    ASSERT_TRUE(xdotool("mousemove " + pixel({ 100, 100 }) + " click 5 click 5"));
    const Point expected { 0, 2 * scroll->lineScroll() };
    ASSERT_TRUE(runUntil([&] { return scroll->visibleOrigin() == expected; }))
        << formatPoint(scroll->visibleOrigin());
    EXPECT_FALSE(scroll->knobFrame().isEmpty());

    // The scroller fades away; then the window is still again: the loop comes to rest with nothing armed,
    // and nothing is drawn afterwards.
    ASSERT_TRUE(runUntil([&] { return scroll->knobFrame().isEmpty(); }));
    ASSERT_TRUE(waitUntilQuiet());
    const uint64_t still = panel->renderCount();
    runFor(0.5);
    EXPECT_EQ(panel->renderCount(), still);
}

TEST_F(DesktopWindowTest, TheContentViewFollowsASizeTheDesktopImposes)
{
    open({ 300, 300, 320, 240 });
    auto spot = Recorder::create("spot", { 10, 10, 50, 50 }, log);
    window->contentView()->addSubview(spot);
    window->onMove = [&] { log.push_back("moved"); };

    // Another program (the window manager, say) resizes the X window.
    ASSERT_TRUE(xdotool("windowsize " + std::to_string(panel->xid()) + " 400 300"));
    ASSERT_TRUE(runUntil([&] { return window->contentView()->frame() == Rect { 0, 0, 400, 300 }; }));
    // Whatever else the resize brings has come once the loop is at rest.
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(window->frame().size, (Size { 400, 300 }));
    EXPECT_EQ(panel->rootLayer()->bounds(), (Rect { 0, 0, 400, 300 }));
    EXPECT_EQ(window->contentView()->layer()->bounds(), (Rect { 0, 0, 400, 300 }));

    // The top edge stayed where it was, so the lower-left corner went 60 points down: a move.
    EXPECT_EQ(window->frame().origin, (Point { 300, 240 }));
    EXPECT_EQ(log, (Log { "moved" }));

    // A click lands by the new size: window (35, 35) is inside the subview.
    log.clear();
    ASSERT_TRUE(clickAt({ 35, 35 }));
    EXPECT_EQ(waitForLog(2), (Log { "spot:down 25,25", "spot:up 25,25" }));
}

TEST_F(DesktopWindowTest, TheScreenShowsTheViewTreeWhereItsFramesSay)
{
    open({ 400, 300, 200, 100 });
    window->contentView()->layer()->setBackgroundColor(kit::Color::fromHex(0x204060));
    auto square = View::create({ 20, 10, 40, 30 });
    square->layer()->setBackgroundColor(kit::Color::fromHex(0xFF0000));
    auto dot = View::create({ 30, 20, 6, 6 });
    dot->layer()->setBackgroundColor(kit::Color::fromHex(0x00FF00));
    square->addSubview(dot);
    window->contentView()->addSubview(square);
    const uint64_t before = panel->renderCount();
    ASSERT_TRUE(runUntil([&] { return panel->renderCount() > before; }));
    // The picture is read once everything asked has been drawn.
    ASSERT_TRUE(waitUntilQuiet());

    auto shot = captureShown(*panel, kit::PixelRect { 400, rootHeight() - 400, 200, 100 });
    ASSERT_TRUE(shot.has_value()) << shot.error();
    // Rows count from the top: the square spans window y 10..40, rows 60..90; the dot y 30..36 of
    // the window, rows 64..70, and x 50..56.
    struct Probe {
        int x, y;
        uint32_t pixel;
    };
    const Probe probes[] = { { 21, 89, 0xffff0000 }, { 59, 61, 0xffff0000 }, { 19, 75, 0xff204060 },
        { 40, 91, 0xff204060 }, { 53, 67, 0xff00ff00 }, { 49, 67, 0xffff0000 }, { 57, 67, 0xffff0000 },
        { 150, 20, 0xff204060 } };
    for (const auto& probe : probes) {
        SCOPED_TRACE(formatPoint(Point { static_cast<double>(probe.x), static_cast<double>(probe.y) }));
        EXPECT_EQ(shot->pixel(probe.x, probe.y), probe.pixel);
    }
}

TEST_F(DesktopWindowTest, AnIdleViewTreeIsNotRedrawnAndAnAnimationIsDrawnUntilItEnds)
{
    desktop->installAsCurrent();
    open({ 300, 300, 320, 240 });
    auto content = window->contentView();
    content->layer()->setBackgroundColor(kit::Color::fromHex(0x202028));
    auto title = kit::Label::create("Полка");
    title->setFrame({ 20, 190, 200, 24 });
    title->setTextColor(kit::Color::white());
    content->addSubview(title);
    auto field = kit::TextField::create({ 20, 150, 200, 28 });
    field->setPlaceholder("сообщение");
    content->addSubview(field);
    auto card = Recorder::create("card", { 20, 20, 120, 100 }, log);
    card->layer()->setBackgroundColor(kit::Color::fromHex(0xFF8A5B));
    content->addSubview(card);
    ASSERT_TRUE(runUntil([&] { return panel->renderCount() > 0; }));

    // Once the first drawing is done, the loop comes to rest, and a second of frames in which nothing
    // changes draws nothing.
    ASSERT_TRUE(waitUntilQuiet());
    const uint64_t idle = panel->renderCount();
    runFor(1.0);
    EXPECT_EQ(panel->renderCount(), idle);

    // A fade runs on the frame of animations and is drawn while it runs.
    // (The flag outlives the test body: a completion may still come while the window is torn down.)
    auto ended = std::make_shared<bool>(false);
    {
        kit::Transaction transaction;
        kit::Transaction::setCompletion([ended] { *ended = true; });
        card->layer()->addAnimation(kit::BasicAnimation("opacity", 1.0, 0.2, 0.5), "fade");
    }
    ASSERT_TRUE(runUntil([&] { return *ended; }));
    // Frames in between, not just the start and the end.
    EXPECT_GE(panel->renderCount(), idle + 3);
    EXPECT_FALSE(card->layer()->hasAnimations());
    EXPECT_EQ(card->layer()->presentedOpacity(), 1.0);

    // The frame that took the fade off is drawn; after it, nothing more: the loop comes to rest with
    // nothing armed.
    ASSERT_TRUE(waitUntilQuiet());
    const uint64_t after = panel->renderCount();
    runFor(1.0);
    EXPECT_EQ(panel->renderCount(), after);
}

TEST_F(DesktopWindowTest, AnimationsAreDrawnAtTheRateTheDesktopIsGiven)
{
    desktop->installAsCurrent();
    // Eight a second: a one-second fade draws at most nine or ten frames (the rate, plus the first and
    // the one that ends it), where every refresh would draw sixty.
    desktop->setAnimationFrameRate(8);
    auto card = openWithCard();

    const auto fade = [&] {
        const uint64_t before = panel->renderCount();
        auto ended = std::make_shared<bool>(false);
        {
            kit::Transaction transaction;
            kit::Transaction::setCompletion([ended] { *ended = true; });
            card->layer()->addAnimation(kit::BasicAnimation("opacity", 1.0, 0.2, 1.0), "fade");
        }
        EXPECT_TRUE(runUntil([&] { return *ended; }));
        EXPECT_TRUE(waitUntilQuiet());
        return panel->renderCount() - before;
    };
    const uint64_t slow = fade();
    EXPECT_GE(slow, 4u);
    EXPECT_LE(slow, 10u);

    // Back to every refresh.
    desktop->setAnimationFrameRate(0);
    EXPECT_GT(fade(), 12u);
}

TEST_F(DesktopWindowTest, AnimationsNobodySeesComeToTheirEndsAtTheUnseenRate)
{
    desktop->installAsCurrent();
    auto card = openWithCard();
    kit::RefreshGroup& group = desktop->refreshGroup();
    const auto isStill = [&] { return group.isStill(g_get_monotonic_time()); };
    const auto animate = [&](double seconds) {
        auto count = std::make_shared<CountingAnimation::Count>();
        auto ended = std::make_shared<bool>(false);
        kit::Transaction transaction;
        kit::Transaction::setCompletion([ended] { *ended = true; });
        card->layer()->addAnimation(CountingAnimation(count, seconds), "count");
        return std::pair { count, ended };
    };

    // Shown but still: an animation that begins is shown at once, not at the next resting wake-up (half
    // a second apart, on the half seconds of the monotonic clock; it begins just past one).
    ASSERT_TRUE(runUntil(isStill));
    ASSERT_TRUE(runUntil([] { return g_get_monotonic_time() % 500'000 < 50'000; }));
    const int64_t began = g_get_monotonic_time();
    auto [shown, shownEnded] = animate(0.5);
    ASSERT_TRUE(runUntil([&] { return *shownEnded; }));
    EXPECT_LT(shown->first - began, 400'000);

    // Hidden, once nothing shown has moved for a while: two seconds of animation are evaluated a few
    // times, not at every refresh, and still end.
    panel->orderOut();
    ASSERT_TRUE(runUntil(isStill));
    auto [unseen, unseenEnded] = animate(2.0);
    ASSERT_TRUE(runUntil([&] { return *unseenEnded; }));
    EXPECT_GE(unseen->evaluations, 2);
    EXPECT_LE(unseen->evaluations, 2 * kit::GtkDesktop::kUnseenAnimationRate + 3);
}

TEST_F(DesktopWindowTest, AShownWindowWithNothingMovingWakesNothing)
{
    desktop->installAsCurrent();
    open({ 300, 300, 320, 240 });
    auto content = window->contentView();
    content->layer()->setBackgroundColor(kit::Color::fromHex(0x202028));
    auto title = kit::Label::create("Полка");
    title->setFrame({ 20, 190, 200, 24 });
    title->setTextColor(kit::Color::white());
    content->addSubview(title);
    auto card = Recorder::create("card", { 20, 20, 120, 100 }, log);
    card->layer()->setBackgroundColor(kit::Color::fromHex(0xFF8A5B));
    content->addSubview(card);
    ASSERT_TRUE(runUntil([&] { return panel->renderCount() > 0; }));

    // Every count starts once the loop has come to rest: nothing ready, no timer armed (no look for
    // changes asked for, no layer kept off its place waiting to be drawn in place), the server's answers
    // all in. A window that never comes to rest fails here. From there the second is timed by the
    // loop's own timer; waiting for it is the one poll allowed.
    ASSERT_TRUE(waitUntilQuiet()) << "the shown window keeps the loop busy";
    {
        test::PollCounter counter;
        runFor(1.0);
        EXPECT_EQ(counter.polls(), 1) << counter.log();
    }

    // An animation wakes the loop while it runs; once it has ended and been drawn, all is quiet again.
    auto ended = std::make_shared<bool>(false);
    {
        kit::Transaction transaction;
        kit::Transaction::setCompletion([ended] { *ended = true; });
        card->layer()->addAnimation(kit::BasicAnimation("opacity", 1.0, 0.2, 0.3), "fade");
    }
    ASSERT_TRUE(runUntil([&] { return *ended; }));
    ASSERT_TRUE(waitUntilQuiet()) << "the loop never came to rest after the animation";
    {
        test::PollCounter counter;
        runFor(1.0);
        EXPECT_EQ(counter.polls(), 1) << counter.log();
    }

    // A change made between refreshes is drawn, and wakes nothing afterwards.
    const uint64_t before = panel->renderCount();
    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        card->layer()->setBackgroundColor(kit::Color::fromHex(0x5BB8FF));
    }
    ASSERT_TRUE(runUntil([&] { return panel->renderCount() > before; }));
    ASSERT_TRUE(waitUntilQuiet()) << "the loop never came to rest after the change";
    {
        test::PollCounter counter;
        runFor(1.0);
        EXPECT_EQ(counter.polls(), 1) << counter.log();
    }
}

TEST_F(DesktopWindowTest, ALinkAskedForALowerRateWakesOnlyAtThatRate)
{
    open({ 300, 300, 320, 240 });
    ASSERT_TRUE(runUntil([&] { return panel->renderCount() > 0; }));
    // The link's frames are counted from a loop at rest, so every wake-up counted is the link's.
    ASSERT_TRUE(waitUntilQuiet());
    auto link = panel->makeDisplayLink();
    std::vector<double> stamps;
    link->onFrame = [&](double timestamp) { stamps.push_back(timestamp); };
    link->setPreferredFrameRate(12);
    link->start();
    ASSERT_TRUE(runUntil([&] { return stamps.size() >= 2; }));
    {
        test::PollCounter counter;
        const size_t first = stamps.size();
        runFor(1.0);
        const auto frames = static_cast<int>(stamps.size() - first);
        // About 12 frames, each waking the loop once, and the loop's own timer: never the display's 60.
        EXPECT_LE(frames, 13);
        EXPECT_LE(counter.polls(), frames + 1) << counter.log();
    }
    const double span = stamps.back() - stamps.front();
    EXPECT_LE(static_cast<double>(stamps.size() - 1), span * 12 + 1);
    link->stop();
}

TEST_F(DesktopWindowTest, WhatATickChangesIsLaidOutAndDrawnInTheSameRefresh)
{
    open({ 300, 300, 320, 240 });
    auto spot = Recorder::create("spot", { 10, 10, 50, 50 }, log);
    window->contentView()->addSubview(spot);
    ASSERT_TRUE(runUntil([&] { return panel->renderCount() > 0; }));
    // Drawings are counted from a loop at rest, so the one counted is the tick's.
    ASSERT_TRUE(waitUntilQuiet());
    spot->layouts = 0;

    // A display link of the program's own, as the frame clock has, changes a view's size once.
    auto link = panel->makeDisplayLink();
    link->onFrame = [&](double) {
        link->setPaused(true);
        spot->setFrameSize({ 70, 70 });
    };
    const uint64_t idle = panel->renderCount();
    link->start();
    // When the window draws, the view has been laid out already, and one drawing shows it all.
    ASSERT_TRUE(runUntil([&] { return panel->renderCount() > idle; }));
    EXPECT_EQ(spot->layouts, 1);
    // Nothing more is drawn on the way to rest.
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(panel->renderCount(), idle + 1);
    link->stop();
}

TEST_F(DesktopWindowTest, InstalledDesktopAnswersForThePointerTheClipboardAndTheAnimations)
{
    EXPECT_NE(kit::CurrentInput::source(), &desktop->input());
    EXPECT_EQ(kit::AnimationEngine::installed(), nullptr);
    desktop->installAsCurrent();
    EXPECT_TRUE(desktop->isCurrent());
    EXPECT_EQ(kit::CurrentInput::source(), &desktop->input());
    EXPECT_EQ(kit::GeneralPasteboard::get(), &desktop->pasteboard());
    // Animations run on the monotonic clock the main queue and the display link read.
    ASSERT_NE(kit::AnimationEngine::installed(), nullptr);
    const double before = queue->now();
    const double animationTime = kit::AnimationEngine::currentTime();
    EXPECT_GE(animationTime, before);
    EXPECT_LE(animationTime, queue->now());

    // The pointer anywhere on the display, in y-up screen points, once the server has carried out
    // xdotool's requests.
    ASSERT_TRUE(xdotool("mousemove 250 300 mousedown 1"));
    const Point expected { 250, rootHeight() - 300.0 };
    EXPECT_TRUE(runUntil([&] { return kit::CurrentInput::pointerLocation() == expected; }))
        << formatPoint(kit::CurrentInput::pointerLocation());
    const auto left = kit::MouseButtons {}.with(kit::MouseButton::left);
    EXPECT_TRUE(runUntil([&] { return kit::CurrentInput::pressedMouseButtons() == left; }));
    ASSERT_TRUE(xdotool("mouseup 1"));
    EXPECT_TRUE(runUntil([&] { return kit::CurrentInput::pressedMouseButtons() == kit::MouseButtons {}; }));

    desktop.reset();
    EXPECT_EQ(kit::CurrentInput::source(), nullptr);
    EXPECT_EQ(kit::GeneralPasteboard::get(), nullptr);
    EXPECT_EQ(kit::AnimationEngine::installed(), nullptr);
}

} // namespace
