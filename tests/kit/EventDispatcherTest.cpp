/*
 * Drives a headless window with simulated mouse, wheel and key input and compares what the views
 * hear, in order. Recorder views write into one shared log, so a single comparison covers both who
 * was told and in which sequence. Pointer input is dispatched within the host call, whereas
 * changes to the view tree or the focus reach tracking areas only once the virtual main queue is
 * drained. Several tests remove views from inside their own handlers to check who still hears the
 * events that follow.
 */
#include "kit/EventDispatcher.h"

#include "kit/CurrentInput.h"
#include "kit/Label.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using kit::MouseEvent;
using kit::Point;
using kit::Rect;
using kit::TrackingArea;
using kit::View;

using Log = std::vector<std::string>;

// A view that writes every event it hears into a shared log as "name:event".
class Recorder : public View {
public:
    // The constructor is private, so a recorder can only be born inside a shared_ptr;
    // std::make_shared could not reach that constructor, hence the plain new.
    static std::shared_ptr<Recorder> create(std::string name, const Rect& frame, Log& log)
    {
        return std::shared_ptr<Recorder>(new Recorder(std::move(name), frame, log));
    }

    // The answer to acceptsFirstMouse: whether a click acts on this view while its window lacks
    // the focus.
    bool firstMouse { false };
    bool takesKeys { false };
    // When false, the view still logs a press, wheel turn or key, then hands it to the View base,
    // which passes it up. Drags, releases, moves, entries and exits do not look at this flag.
    bool handles { true };
    // Off, updateTrackingAreas does nothing and the area added by a direct track() call stays as
    // it was. On, the view needs no track() call from the test.
    bool rebuildsAreas { false };
    // Read by track() at the moment it adds the area, so a test has to change it before calling
    // track().
    uint32_t areaOptions { TrackingArea::mouseEnteredAndExited | TrackingArea::activeAlways };
    std::function<void()> onMouseDown;
    std::function<void()> onMouseUp;
    std::function<void()> onMouseEntered;

    bool acceptsFirstMouse(const MouseEvent&) const override { return firstMouse; }
    bool acceptsFirstResponder() const override { return takesKeys; }
    // Covers the bounds as they are now, in the view's own coordinates; a later change of size
    // needs a new area.
    void track() { addTrackingArea(bounds(), areaOptions); }
    int rebuilds { 0 };

protected:
    // Logs first, so the entry is there even if the callback removes the view. The flag is read
    // after the callback, so whoever calls this must still hold a reference to the view at that
    // point.
    void mouseDown(const MouseEvent& event) override
    {
        record("down", event);
        if (onMouseDown)
            onMouseDown();
        if (!handles)
            View::mouseDown(event);
    }
    void mouseDragged(const MouseEvent& event) override { record("dragged", event); }
    void mouseUp(const MouseEvent& event) override
    {
        record("up", event);
        if (onMouseUp)
            onMouseUp();
    }
    void mouseMoved(const MouseEvent& event) override { record("moved", event); }
    void mouseEntered(const MouseEvent& event) override
    {
        record("entered", event);
        if (onMouseEntered)
            onMouseEntered();
    }
    void mouseExited(const MouseEvent& event) override { record("exited", event); }
    void scrollWheel(const MouseEvent& event) override
    {
        record("wheel", event);
        if (!handles)
            View::scrollWheel(event);
    }
    void keyDown(const kit::KeyEvent& event) override
    {
        m_log.push_back(m_name + ":key " + event.characters);
        if (!handles)
            View::keyDown(event);
    }
    // Removes the old area before adding the new one; otherwise every update would leave one more
    // area behind and a single crossing could be reported several times.
    void updateTrackingAreas() override
    {
        if (!rebuildsAreas)
            return;
        ++rebuilds;
        removeAllTrackingAreas();
        track();
    }

private:
    Recorder(std::string name, const Rect& frame, Log& log)
        : View(frame)
        , m_name(std::move(name))
        , m_log(log)
    {
    }
    // Keeps only the kind of event, so the tests compare order and receiver but not the position
    // an event carried.
    void record(const char* what, const MouseEvent&) { m_log.push_back(m_name + ":" + what); }

    std::string m_name;
    // A reference, not a copy: all recorders of a test write to the same log, which must outlive
    // any event they can still receive.
    Log& m_log;
};

// googletest builds a fresh fixture for each test, so every one starts with an empty 300 x 200
// window and an empty log. The tests drain the queue of the inherited virtual time themselves.
class EventDispatcherTest : public test::VirtualTimeTest {
protected:
    kit::HeadlessWindowHost host { { 300, 200 } };
    Log log;
};

TEST_F(EventDispatcherTest, CrossingNestedViewsPairsEveryEntryWithOneExit)
{
    auto outer = Recorder::create("outer", { 50, 50, 150, 100 }, log);
    // Its frame is relative to outer: in the window it spans 70 to 110 on both axes, which is why
    // (60, 60) misses it and (75, 75) hits it.
    auto inner = Recorder::create("inner", { 20, 20, 40, 40 }, log);
    auto neighbour = Recorder::create("neighbour", { 210, 50, 60, 60 }, log);
    host.contentView().addSubview(outer);
    outer->addSubview(inner);
    host.contentView().addSubview(neighbour);
    outer->track();
    inner->track();
    neighbour->track();

    host.moveMouse({ 10, 10 });
    EXPECT_TRUE(log.empty());
    host.moveMouse({ 60, 60 }); // into outer only
    host.moveMouse({ 80, 80 }); // into inner, still in outer
    EXPECT_EQ(log, (Log { "outer:entered", "inner:entered" }));
    log.clear();
    // Exits run from the innermost view outwards and come before the new entry.
    host.moveMouse({ 220, 60 }); // straight from inner to the neighbour: both nested areas end
    EXPECT_EQ(log, (Log { "inner:exited", "outer:exited", "neighbour:entered" }));
    log.clear();
    host.moveMouse({ 75, 75 }); // back into both at once: outer first
    EXPECT_EQ(log, (Log { "neighbour:exited", "outer:entered", "inner:entered" }));
    log.clear();
    host.leaveWindow();
    EXPECT_EQ(log, (Log { "inner:exited", "outer:exited" }));
    // After leaving there is no location at all, rather than the last one seen.
    EXPECT_EQ(host.window().dispatcher().pointerLocation(), std::nullopt);
}

TEST_F(EventDispatcherTest, AViewMovingUnderAStillPointerEntersAndExits)
{
    auto card = Recorder::create("card", { 0, 0, 40, 40 }, log);
    host.contentView().addSubview(card);
    // Nobody calls track() here: the card's only area comes from updateTrackingAreas.
    card->rebuildsAreas = true;
    host.moveMouse({ 100, 20 });
    EXPECT_TRUE(log.empty());

    // The card now spans 80 to 120 across, and the pointer still rests at x = 100.
    card->setFrameOrigin({ 80, 0 }); // slides under the pointer
    EXPECT_TRUE(log.empty()); // followed soon, on the main queue
    time.queue.drain();
    EXPECT_EQ(log, (Log { "card:entered" }));
    // Moving again within reach rebuilds the area without a spurious exit and entry.
    card->setFrameOrigin({ 85, 0 });
    time.queue.drain();
    EXPECT_EQ(log, (Log { "card:entered" }));
    // One rebuild for each of the three places the card has had (0, 80 and 85) is the least
    // expected; more would do no harm.
    EXPECT_GE(card->rebuilds, 3);

    // Hiding counts as leaving, though neither the pointer nor the frame has moved.
    card->setHidden(true);
    time.queue.drain();
    EXPECT_EQ(log, (Log { "card:entered", "card:exited" }));
    card->setHidden(false);
    time.queue.drain();
    // The test's own shared_ptr keeps the card alive, so it can still hear its exit after it has
    // left the tree.
    card->removeFromSuperview();
    time.queue.drain();
    EXPECT_EQ(log, (Log { "card:entered", "card:exited", "card:entered", "card:exited" }));
}

TEST_F(EventDispatcherTest, AreasOutsideTheVisibleRectDoNotTrack)
{
    auto clip = View::create({ 0, 0, 100, 100 });
    clip->setClipsToBounds(true);
    // Spans 90 to 130 down the clip, of which only 90 to 100 is visible: y = 110 is inside its
    // frame but cut away, y = 95 is inside both.
    auto row = Recorder::create("row", { 0, 90, 100, 40 }, log);
    host.contentView().addSubview(clip);
    clip->addSubview(row);
    row->track();
    host.moveMouse({ 50, 110 }); // over the part of the row the clip cuts away
    EXPECT_TRUE(log.empty());
    host.moveMouse({ 50, 95 });
    EXPECT_EQ(log, (Log { "row:entered" }));
}

TEST_F(EventDispatcherTest, MovedEventsReachAreasThatAskForThem)
{
    auto plain = Recorder::create("plain", { 0, 0, 100, 100 }, log);
    auto follower = Recorder::create("follower", { 0, 0, 100, 100 }, log);
    // Asks for moves but not for entries, so the move that brings the pointer in is itself
    // reported as a move. The plain view underneath still gets its entry: a view on top does not
    // shield it from tracking.
    follower->areaOptions = TrackingArea::mouseMoved | TrackingArea::activeAlways;
    host.contentView().addSubview(plain);
    host.contentView().addSubview(follower);
    plain->track();
    follower->track();
    host.moveMouse({ 10, 10 });
    host.moveMouse({ 20, 10 });
    EXPECT_EQ(log, (Log { "plain:entered", "follower:moved", "follower:moved" }));
}

TEST_F(EventDispatcherTest, AreasActiveInTheKeyWindowOnlyFollowTheFocus)
{
    auto view = Recorder::create("view", { 0, 0, 100, 100 }, log);
    // Without activeAlways the area works only while the window is key.
    view->areaOptions = TrackingArea::mouseEnteredAndExited;
    host.contentView().addSubview(view);
    view->track();
    host.moveMouse({ 10, 10 });
    EXPECT_EQ(log, (Log { "view:entered" }));
    // Losing the focus ends the area with an exit under a still pointer, once the queue has run.
    host.panel().setKeyFromDesktop(false);
    time.queue.drain();
    EXPECT_EQ(log, (Log { "view:entered", "view:exited" }));
}

TEST_F(EventDispatcherTest, DragsAndTheReleaseFollowThePressedView)
{
    auto button = Recorder::create("button", { 10, 10, 50, 50 }, log);
    auto other = Recorder::create("other", { 100, 10, 50, 50 }, log);
    host.contentView().addSubview(button);
    host.contentView().addSubview(other);
    host.mouseDown({ 20, 20 });
    EXPECT_EQ(host.window().dispatcher().pressedView(), button.get());
    // The pointer is now over the other view, yet the drag and the release stay with the button
    // that took the press.
    host.dragMouse({ 120, 20 });
    host.mouseUp({ 120, 20 });
    EXPECT_EQ(log, (Log { "button:down", "button:dragged", "button:up" }));
    EXPECT_EQ(host.window().dispatcher().pressedView(), nullptr);
    // The release ends the hold on the button, and the view really under the pointer counts again.
    EXPECT_EQ(host.window().dispatcher().viewUnderPointer(), other.get());
}

TEST_F(EventDispatcherTest, UnhandledPressesAndWheelTurnsPassToTheSuperview)
{
    auto parent = Recorder::create("parent", { 0, 0, 200, 200 }, log);
    auto label = Recorder::create("label", { 10, 10, 50, 20 }, log);
    // The label hears each event first and then passes it on, so every press or wheel turn appears
    // twice in the log, child before parent.
    label->handles = false;
    host.contentView().addSubview(parent);
    parent->addSubview(label);
    host.mouseDown({ 15, 15 });
    host.scrollWheel({ 15, 15 }, 1);
    EXPECT_EQ(log, (Log { "label:down", "parent:down", "label:wheel", "parent:wheel" }));
}

TEST_F(EventDispatcherTest, AViewRemovedInItsOwnPressHandlerIsLeftAlone)
{
    auto parent = View::create({ 0, 0, 300, 200 });
    host.contentView().addSubview(parent);
    auto doomed = Recorder::create("doomed", { 10, 10, 50, 50 }, log);
    doomed->track();
    parent->addSubview(doomed);
    std::weak_ptr<Recorder> weak = doomed;
    // Captures a raw pointer: a shared_ptr kept in the view's own callback would be a cycle, and
    // the view would never expire.
    doomed->onMouseDown = [raw = doomed.get()] { raw->removeFromSuperview(); };
    doomed.reset(); // the tree held the only reference
    host.moveMouse({ 20, 20 });
    host.mouseDown({ 20, 20 });
    EXPECT_TRUE(weak.expired());
    // With the pressed view gone, the drag and the release have no receiver and must be dropped
    // rather than go to the parent or a dangling pointer.
    host.dragMouse({ 25, 25 });
    host.mouseUp({ 25, 25 });
    host.moveMouse({ 30, 30 });
    time.queue.drain();
    // The exit reached nobody: the view is gone, and nothing after the press was delivered to it.
    EXPECT_EQ(log, (Log { "doomed:entered", "doomed:down" }));
    EXPECT_EQ(host.window().dispatcher().pressedView(), nullptr);
}

TEST_F(EventDispatcherTest, AViewRemovedInItsReleaseOrEntryHandlerDoesNotBreakDispatch)
{
    auto first = Recorder::create("first", { 10, 10, 50, 50 }, log);
    auto second = Recorder::create("second", { 10, 10, 50, 50 }, log);
    first->track();
    second->track();
    host.contentView().addSubview(first);
    host.contentView().addSubview(second);
    // Entering the upper view removes the lower one while the dispatcher walks its entries.
    second->onMouseEntered = [raw = first.get()] { raw->removeFromSuperview(); };
    // Unlike first, second is still held by the test after it leaves the tree, so its exit is
    // delivered and logged.
    second->onMouseUp = [raw = second.get()] { raw->removeFromSuperview(); };
    // Leaves the tree as the only owner of first. Its removal in second's entry handler therefore
    // drops that ownership, and no exit for it shows up in the log.
    first.reset();
    host.moveMouse({ 20, 20 });
    host.click({ 20, 20 });
    time.queue.drain();
    EXPECT_EQ(log, (Log { "first:entered", "second:entered", "second:down", "second:up", "second:exited" }));
}

TEST_F(EventDispatcherTest, FirstClickOnAWindowWithoutFocusNeedsAcceptsFirstMouse)
{
    host.panel().setKeyFromDesktop(false);
    auto plain = Recorder::create("plain", { 10, 10, 50, 50 }, log);
    auto eager = Recorder::create("eager", { 100, 10, 50, 50 }, log);
    eager->firstMouse = true;
    host.contentView().addSubview(plain);
    host.contentView().addSubview(eager);
    // Neither half of this click may arrive: a release without its press would be just as wrong.
    host.click({ 20, 20 });
    host.click({ 120, 20 });
    EXPECT_EQ(log, (Log { "eager:down", "eager:up" }));
    // The same click on the same view acts once the window has the focus, so the focus alone made
    // the difference.
    host.panel().setKeyFromDesktop(true);
    host.click({ 20, 20 });
    EXPECT_EQ(log, (Log { "eager:down", "eager:up", "plain:down", "plain:up" }));
}

// In a window without the focus, the view that will take a press decides whether its first click acts:
// a view that passes presses on (a title, an icon, a plain box) answers as the view it passes them to.
TEST_F(EventDispatcherTest, TheViewThatTakesAPressAnswersForTheFirstClick)
{
    struct Case {
        const char* name;
        bool buttonTakesFirstClick;
        // The title is a real label, or a view that takes presses itself and refuses the first click.
        bool titleTakesPresses;
        // The title sits in a plain box inside the button rather than in the button itself.
        bool boxed;
        // What the log must hold after the click; empty means the click was swallowed and the
        // button underneath was not asked in the title's place.
        Log heard;
    };
    const Case cases[] = {
        { "a title on a button that takes the first click", true, false, false,
            { "button:down", "button:up" } },
        { "a title in a box on such a button", true, false, true, { "button:down", "button:up" } },
        { "a title on a button that does not", false, false, false, {} },
        { "a control of its own that does not, on a button that does", true, true, false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Taken away anew in each round, so that no round depends on what the previous click did
        // to the focus.
        host.panel().setKeyFromDesktop(false);
        auto button = Recorder::create("button", { 10, 10, 160, 46 }, log);
        button->firstMouse = c.buttonTakesFirstClick;
        host.contentView().addSubview(button);
        // Where the title will be put: the button itself, or the plain box between the two.
        std::shared_ptr<View> holder = button;
        if (c.boxed) {
            holder = View::create({ 4, 4, 152, 38 });
            button->addSubview(holder);
        }
        std::shared_ptr<View> title;
        if (c.titleTakesPresses) {
            // A recorder handles presses and refuses the first click by default, which makes it
            // the control with an answer of its own.
            title = Recorder::create("title", { 40, 12, 80, 20 }, log);
        } else {
            auto label = kit::Label::create("Далее");
            label->sizeToFit();
            label->setFrameOrigin({ 40, 12 });
            title = label;
        }
        holder->addSubview(title);
        // Converting to a null view gives window coordinates, which the host's mouse calls expect.
        // This takes in the box's extra offset of 4 where there is one.
        const Point centre = title->convertPointToView(title->bounds().center(), nullptr);
        host.settle();
        ASSERT_EQ(host.window().dispatcher().viewUnderPointer(), nullptr);
        host.moveMouse(centre);
        // The title itself must be hit, not the button; only then does the click test whose answer
        // counts.
        ASSERT_EQ(host.window().dispatcher().viewUnderPointer(), title.get());
        host.click(centre);
        EXPECT_EQ(log, c.heard);
        button->removeFromSuperview();
        // Clears the pointer, so the next round again starts with no view under it, as its first
        // assertion demands.
        host.leaveWindow();
    }
}

// A click into the field that still edits, after another window took the keyboard focus, takes the
// focus back: typing goes on where the owner clicked.
TEST_F(EventDispatcherTest, AClickOnTheFirstResponderTakesTheFocusBack)
{
    auto field = Recorder::create("field", { 10, 10, 100, 20 }, log);
    field->takesKeys = true;
    // Needed for the click to be delivered at all while the window is not key.
    field->firstMouse = true;
    host.contentView().addSubview(field);
    host.panel().setKeyFromDesktop(false);
    host.click({ 20, 20 });
    ASSERT_EQ(host.window().firstResponder(), field.get());
    ASSERT_TRUE(host.panel().isKey());

    // Only the window's focus goes; the field remains first responder. The next click therefore
    // changes no responder, and must ask for the focus all the same.
    host.panel().setKeyFromDesktop(false);
    ASSERT_EQ(host.window().firstResponder(), field.get());
    host.click({ 20, 20 });
    EXPECT_TRUE(host.panel().isKey());
    EXPECT_EQ(host.window().firstResponder(), field.get());
    EXPECT_EQ(log, (Log { "field:down", "field:up", "field:down", "field:up" }));
}

TEST_F(EventDispatcherTest, KeysGoToTheFirstResponderAndUpItsChain)
{
    auto parent = Recorder::create("parent", { 0, 0, 200, 200 }, log);
    auto field = Recorder::create("field", { 10, 10, 100, 20 }, log);
    field->takesKeys = true;
    // Sends presses and keys on to the parent. The release is logged for the field alone, since a
    // recorder does not pass releases on.
    field->handles = false;
    host.contentView().addSubview(parent);
    parent->addSubview(field);
    host.typeText("я");
    EXPECT_TRUE(log.empty()); // no first responder yet
    host.panel().setKeyFromDesktop(false);
    field->firstMouse = true;
    host.click({ 20, 20 }); // a press makes it first responder and asks for the focus
    EXPECT_EQ(host.window().firstResponder(), field.get());
    EXPECT_TRUE(host.panel().isKey());
    host.typeText("я");
    EXPECT_EQ(log, (Log { "field:down", "parent:down", "field:up", "field:key я", "parent:key я" }));

    // Releasing the first responder gives the focus back.
    EXPECT_TRUE(host.window().makeFirstResponder(nullptr));
    EXPECT_FALSE(host.panel().isKey());
    // A view outside the window cannot become its first responder: the request leaves none.
    field->removeFromSuperview();
    host.window().makeFirstResponder(field.get());
    EXPECT_EQ(host.window().firstResponder(), nullptr);
}

TEST_F(EventDispatcherTest, CurrentInputAnswersFromTheHost)
{
    host.moveMouse({ 30, 40 });
    host.setModifierFlags(kit::ModifierFlags {}.with(kit::Modifier::command));
    host.mouseDown({ 30, 40 });
    // The fixture's window sits at the screen origin, so screen and window locations agree here;
    // the last test covers a window that does not.
    EXPECT_EQ(kit::CurrentInput::pointerLocation(), (Point { 30, 40 }));
    EXPECT_TRUE(kit::CurrentInput::pressedMouseButtons().contains(kit::MouseButton::left));
    EXPECT_TRUE(kit::CurrentInput::modifierFlags().contains(kit::Modifier::command));
    host.mouseUp({ 30, 40 });
    EXPECT_TRUE(kit::CurrentInput::pressedMouseButtons().isEmpty());
}

// Uses TEST instead of the fixture, so no second host stands beside this one. With its origin at
// (500, 300), the window point (10, 20) is (510, 320) on the screen.
TEST(EventDispatcherWithoutHost, ScreenLocationsUseTheWindowOrigin)
{
    kit::HeadlessWindowHost host({ 100, 100 }, 2, { 500, 300 });
    host.moveMouse({ 10, 20 });
    EXPECT_EQ(kit::CurrentInput::pointerLocation(), (Point { 510, 320 }));
}

} // namespace
