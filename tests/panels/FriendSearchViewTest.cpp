/*
 * Drives a FriendSearchView in a headless window with simulated clicks and keys, then compares its
 * rows, colours, frames, animations and callbacks with exact values. Most tests build a Window,
 * which connects the callbacks to vectors and counters, supplies the candidates and shows the
 * search. Input goes in through the host in window coordinates, and the results are read from the
 * view or from those records. A test that changes the inputs of a search already shown calls
 * rebuild() before it looks at the rows. The y axis points up, so the first row has the largest
 * minY.
 */
#include "panels/FriendSearchView.h"

#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/TextField.h"
#include "kit/Transaction.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "panels/AddPill.h"
#include "panels/FooterButton.h"
#include "panels/FriendResultRow.h"
#include "rig/CloseGlyphButton.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace friend_search_view_test {

using vidar::AddPill;
using vidar::FriendSearchView;
using Candidate = FriendSearchView::Candidate;
using State = AddPill::State;

// The base class supplies `time`, which a test moves forward by hand to bring an animation to its
// end.
class FriendSearchViewTest : public test::AnimationTimeTest { };

// Not zero, so a mix-up of window and search coordinates shows. The 300 by 316 search then covers
// x 30 to 330 and y 20 to 336, inside the 400 by 380 window, with a free margin where the pointer
// can rest.
constexpr kit::Point kOrigin { 30, 20 };

// The defaults give a candidate with no relation, whose pill is addable. `look` goes to
// presetStep, the number that headToken is later asked for.
Candidate person(std::string name, std::string handle, std::string relation = "none", int64_t look = 1)
{
    // Designated initialisers must keep the order in which Candidate declares its members, or this
    // does not compile.
    return { .name = std::move(name),
        .handle = std::move(handle),
        .tagline = "",
        .presetStep = look,
        .relation = std::move(relation) };
}

// A search in a window, shown, with what it raises.
struct Window {
    kit::HeadlessWindowHost host { { 400, 380 } };
    std::shared_ptr<FriendSearchView> search = FriendSearchView::create();
    // One entry per callback, in order of arrival, so a repeated or missing call shows up as well
    // as a wrong text.
    std::vector<std::string> queries;
    std::vector<std::string> added;
    std::vector<std::string> cancelled;
    int closes = 0;
    int links = 0;

    // No rebuild() is needed here: the candidates are set before show(), and the rows are there
    // once it returns.
    explicit Window(std::vector<Candidate> candidates = {})
    {
        host.contentView().addSubview(search);
        search->candidates = std::move(candidates);
        // The callbacks capture `this`, so a Window must stay where it was built; a copy would
        // share the search and still record into the first object.
        search->onQuery = [this](const std::string& text) { queries.push_back(text); };
        search->onAdd = [this](const std::string& handle) { added.push_back(handle); };
        search->onCancelRequest = [this](const std::string& handle) { cancelled.push_back(handle); };
        search->onClose = [this] { ++closes; };
        search->onInviteByLink = [this] { ++links; };
        kit::Transaction::flush();
        search->show(kOrigin);
        // Settling does not end the reveal animation: it is still on the layer afterwards. A test
        // that needs it gone has to advance the time.
        host.settle();
    }
    // The rectangle to aim the mouse at: a null target view means window coordinates, which the
    // host's mouse calls take. It starts from bounds, as frame is already in the superview's
    // coordinates.
    static kit::Rect inWindow(const kit::View& view)
    {
        return view.convertRectToView(view.bounds(), nullptr);
    }
    // The click gives the field the keyboard; without it the text would not reach the search. Once
    // the field is being edited, tests call host.typeText() directly, after selectAll() when the
    // old text has to go.
    void type(const std::string& text)
    {
        host.click(inWindow(*search->fieldBox()).center());
        host.typeText(text);
    }
    // The names from the top row down, as the labels show them, so one comparison covers the
    // filter, the order and the limit.
    std::vector<std::string> names() const
    {
        std::vector<std::string> shown;
        for (const auto& row : search->rows())
            shown.push_back(row->nameLabel()->text());
        return shown;
    }
    // Looks the pill up again at each call, and at() throws when the row is missing instead of
    // reading past the end.
    const AddPill& pill(size_t row) const { return *search->rows().at(row)->addButton(); }
};

// No window and no show() here: this is the state straight after create(). The search is invisible
// through its alpha alone, as isHidden() is already false.
TEST_F(FriendSearchViewTest, IsBuiltTransparentWithItsFieldAndFooter)
{
    auto search = FriendSearchView::create();
    EXPECT_EQ(search->frame(), (kit::Rect { 0, 0, 300, 316 }));
    EXPECT_EQ(search->alpha(), 0);
    EXPECT_FALSE(search->isHidden());
    EXPECT_FALSE(search->isShown());
    EXPECT_EQ(search->layer()->backgroundColor(), kit::Color::fromRGB255(20, 20, 25));
    EXPECT_EQ(search->layer()->cornerRadius(), 17);
    EXPECT_EQ(search->closeButton()->frame().origin, (kit::Point { 266, 285 }));
    EXPECT_EQ(search->fieldBox()->frame(), (kit::Rect { 12, 252, 276, 30 }));
    EXPECT_EQ(search->fieldBox()->layer()->backgroundColor(), kit::Color::white(0.08));
    // In the coordinates of the box, not of the search: 6 points below and above the 18-point
    // field make up the box's height of 30.
    EXPECT_EQ(search->field()->frame(), (kit::Rect { 10, 6, 256, 18 }));
    EXPECT_EQ(search->field()->placeholder(), "имя или @ник");
    EXPECT_EQ(search->field()->font(), kit::Font::system(13));
    EXPECT_EQ(search->field()->lineBreakMode(), kit::LineBreakMode::truncatingTail);
    // The results fit between footer and field box: the link button ends at 12 + 32 = 44, 8 points
    // below them, and they end at 52 + 194 = 246, 6 points below the box.
    EXPECT_EQ(search->resultsHost()->frame(), (kit::Rect { 6, 52, 288, 194 }));
    EXPECT_EQ(search->linkButton()->frame(), (kit::Rect { 62, 12, 176, 32 }));
    EXPECT_EQ(search->linkButton()->label()->text(), "Позвать ссылкой");
    EXPECT_EQ(search->emptyLabel()->text(), "никого не нашлось");
    EXPECT_TRUE(search->rows().empty());
}

// Covers three sizes of list: none, fewer than the limit, and more than it. The empty line needs
// candidates that the filter has removed; a list that was empty from the start does not bring it
// up.
TEST_F(FriendSearchViewTest, EverySuppliedCandidateShowsUntilFourAndTheEmptyLineOnlyAfterTheFilter)
{
    {
        Window nobody;
        EXPECT_TRUE(nobody.search->rows().empty());
        EXPECT_TRUE(nobody.search->emptyLabel()->isHidden());
        nobody.type("оля");
        EXPECT_TRUE(nobody.search->emptyLabel()->isHidden());
    }
    Window three({ person("Оля", "@olya"), person("Дима", "@dima"), person("Кай", "@kai") });
    ASSERT_EQ(three.names(), (std::vector<std::string> { "Оля", "Дима", "Кай" }));
    EXPECT_TRUE(three.search->emptyLabel()->isHidden());
    // Top to bottom in 42-point steps from the top of the results.
    EXPECT_EQ(three.search->rows()[0]->frame(), (kit::Rect { 0, 152, 288, 42 }));
    EXPECT_EQ(three.search->rows()[2]->frame(), (kit::Rect { 0, 68, 288, 42 }));

    // Neither a name nor a handle contains "zz", so all three candidates drop out.
    three.type("zz");
    EXPECT_TRUE(three.search->rows().empty());
    EXPECT_FALSE(three.search->emptyLabel()->isHidden());
    const kit::Rect empty = three.search->emptyLabel()->frame();
    // The label is centred on the results area, measured in the search's coordinates: 6 + 288 / 2
    // = 150 across and 52 + 97 = 149 up.
    EXPECT_DOUBLE_EQ(empty.midX(), 150);
    EXPECT_DOUBLE_EQ(empty.midY(), 52 + 194.0 / 2);

    Window six({ person("Аня", "@a1"), person("Аня Б", "@a2"), person("Аня В", "@a3"), person("Аня Г", "@a4"),
        person("Аня Д", "@a5"), person("Аня Е", "@a6") });
    // All six names match, so only the limit can cut the list, and the first four stay in the
    // order supplied.
    six.type("аня");
    ASSERT_EQ(six.names(), (std::vector<std::string> { "Аня", "Аня Б", "Аня В", "Аня Г" }));
    // The fourth row starts at 194 - 4 * 42 = 26; a fifth would start at -16, below the results
    // area.
    EXPECT_EQ(six.search->rows()[3]->frame().minY(), 26);
}

// The query that is reported and the text that filters differ: the callback gets the trimmed text
// with its "@" and its case, while the filter drops one leading "@" and ignores case.
TEST_F(FriendSearchViewTest, EachKeystrokeIsOneQueryAndFiltersByNameOrHandleInAnyCase)
{
    Window w({ person("Саша", "@sasha"), person("Lisa", "@lis"), person("Марк", "@mark"),
        person("Oksana", "@ok"), person("Дина", "@dina_sa") });
    w.type("@SA");
    EXPECT_EQ(w.queries, (std::vector<std::string> { "@", "@S", "@SA" }));
    // The filter text is "sa". It is found in the handles @sasha and @dina_sa and in the names
    // Lisa and Oksana, anywhere in the word; Марк with @mark has it in neither.
    EXPECT_EQ(w.names(), (std::vector<std::string> { "Саша", "Lisa", "Oksana", "Дина" }));

    // Cyrillic capitals fold as well; only names hold them here.
    w.search->field()->selectAll();
    // These are Cyrillic letters, unlike the Latin "@SA" above, so the Latin handles cannot match.
    // The selected old text is replaced by the first character typed.
    w.host.typeText("@СА");
    EXPECT_EQ(w.queries.back(), "@СА");
    EXPECT_EQ(w.names(), (std::vector<std::string> { "Саша" }));

    // Spaces and tabs around the text are not part of the query; the "@" and the case are.
    w.search->field()->selectAll();
    w.host.typeText("  Ма");
    EXPECT_EQ(w.queries.back(), "Ма");
    EXPECT_EQ(w.names(), (std::vector<std::string> { "Марк" }));
    w.queries.clear();
    w.host.typeText(" ");
    // A trailing space leaves the trimmed text as it was, yet the keystroke is still reported, so
    // the same query can arrive twice in a row.
    EXPECT_EQ(w.queries, std::vector<std::string> { "Ма" });
    // Only one "@" is dropped from the filter.
    w.search->field()->selectAll();
    w.host.typeText("@@sa");
    // The filter text left is "@sa". Handles are compared without their own "@"; otherwise @sasha
    // would match here.
    EXPECT_TRUE(w.search->rows().empty());
}

// Each case has a window of its own with the same pending handle and the same friend's handle, so
// only the candidate decides the state. A relation that is empty or unknown, such as "stranger",
// falls back to those two handles.
TEST_F(FriendSearchViewTest, ThePillFollowsTheRelationThePendingRequestAndTheFriends)
{
    struct Case {
        const char* name;
        Candidate candidate;
        State state;
        const char* text;
        kit::Color background;
        kit::Color colour;
        bool enabled;
        double width;
    };
    const kit::Color quiet = kit::Color::white(0.06);
    const kit::Color quietText = kit::Color::white(0.5);
    // "blocked" gets the same pill as "friend", text included. Only the addable and the outgoing
    // pending pill are enabled, and these two are 82 points wide, the others 78.
    const Case cases[] = {
        { "none", person("Сэм", "@sam"), State::addable, "добавить",
            kit::Color::fromRGB255(255, 179, 122, 0.2), kit::Color::fromRGB255(255, 196, 154), true, 82 },
        { "friend", person("Оля", "@olya", "friend"), State::added, "в друзьях", quiet, quietText, false,
            78 },
        { "blocked", person("Вик", "@vik", "blocked"), State::added, "в друзьях", quiet, quietText, false,
            78 },
        { "pending_in", person("Юки", "@yuki", "pending_in"), State::pendingIn, "ждёт тебя", quiet, quietText,
            false, 78 },
        { "pending_out", person("Кай", "@kai", "pending_out"), State::pendingOut, "ждём…", quiet, quietText,
            true, 82 },
        { "the pending handle", person("Нина", "@nina", ""), State::pendingOut, "ждём…", quiet, quietText,
            true, 82 },
        { "a friend's handle", person("Ден", "@den", "stranger"), State::added, "в друзьях", quiet, quietText,
            false, 78 },
        // The relation the server gives wins over what the shelf knows.
        { "pending_in with a friend's handle", person("Ден", "@den", "pending_in"), State::pendingIn,
            "ждёт тебя", quiet, quietText, false, 78 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.search->pendingHandle = "@nina";
        w.search->addedHandles = { "@den" };
        w.search->candidates = { c.candidate };
        // The window was shown without candidates, so the row has to be built from the three
        // fields just set.
        w.search->rebuild();
        ASSERT_EQ(w.search->rows().size(), 1u);
        const auto& row = *w.search->rows()[0];
        EXPECT_EQ(row.state(), c.state);
        const AddPill& pill = w.pill(0);
        // The row and its pill each report a state, and the two must agree.
        EXPECT_EQ(pill.state(), c.state);
        EXPECT_EQ(pill.label()->text(), c.text);
        EXPECT_EQ(pill.layer()->backgroundColor(), c.background);
        EXPECT_EQ(pill.label()->textColor(), c.colour);
        EXPECT_EQ(pill.isEnabled(), c.enabled);
        // The right edge stays 8 points inside the 288-point row whatever the width: an 82-point
        // pill starts at 198, a 78-point one at 202. Vertically it is centred, (42 - 26) / 2 = 8.
        EXPECT_EQ(pill.frame(), (kit::Rect { 288 - 8 - c.width, 8, c.width, 26 }));
        EXPECT_DOUBLE_EQ(pill.label()->frame().midX(), c.width / 2);
        EXPECT_EQ(row.nameLabel()->text(), c.candidate.name);
        EXPECT_EQ(row.nameLabel()->frame().origin, (kit::Point { 46, 22 }));
        EXPECT_EQ(row.handleLabel()->text(), c.candidate.handle);
        EXPECT_EQ(row.handleLabel()->frame().origin, (kit::Point { 46, 7 }));
    }
}

// Hovering changes only the look of a waiting pill, its text and colours; the click is what calls
// onCancelRequest, with the handle of the row.
TEST_F(FriendSearchViewTest, AWaitingPillOffersToCancelUnderThePointer)
{
    Window w({ person("Нина", "@nina"), person("Сэм", "@sam") });
    w.search->pendingHandle = "@nina";
    w.search->rebuild();
    const kit::Rect waiting = Window::inWindow(w.pill(0));
    w.host.moveMouse(waiting.center());
    EXPECT_TRUE(w.pill(0).isHovered());
    EXPECT_EQ(w.pill(0).label()->text(), "отменить");
    EXPECT_EQ(w.pill(0).layer()->backgroundColor(), kit::Color::white(0.1));
    EXPECT_EQ(w.pill(0).label()->textColor(), kit::Color::white(0.85));
    w.host.click(waiting.center());
    // The callback here only records, so "@nina" stays pending and the pill goes back to its
    // waiting text once the pointer leaves.
    EXPECT_EQ(w.cancelled, std::vector<std::string> { "@nina" });
    EXPECT_TRUE(w.added.empty());

    // A point outside the search, whose lower left corner is at (30, 20).
    w.host.moveMouse({ 5, 5 });
    EXPECT_FALSE(w.pill(0).isHovered());
    EXPECT_EQ(w.pill(0).label()->text(), "ждём…");
    // An addable pill does not change under the pointer.
    w.host.moveMouse(Window::inWindow(w.pill(1)).center());
    EXPECT_FALSE(w.pill(1).isHovered());
    EXPECT_EQ(w.pill(1).label()->text(), "добавить");
}

// A press starts at the centre of the pill and the release may miss its edge by up to 3 points,
// that distance included. Which callback runs depends on the pill's state.
TEST_F(FriendSearchViewTest, APillActsOnAReleaseWithinThreePointsAndOnlyWhenEnabled)
{
    struct Case {
        const char* name;
        Candidate candidate;
        kit::Point releaseOffset;
        std::vector<std::string> added;
        std::vector<std::string> cancelled;
        bool shrinks;
    };
    // Offsets count from the centre. The pill is 82 by 26, so 41 + 3 lands 3 points past the right
    // edge and still acts, 41 + 5 does not, and -13 - 3 lands 3 points below the bottom edge.
    const Case cases[] = {
        { "add, inside", person("Сэм", "@sam"), {}, { "@sam" }, {}, true },
        { "add, 3 pt right", person("Сэм", "@sam"), { 41 + 3, 0 }, { "@sam" }, {}, true },
        { "add, 5 pt right", person("Сэм", "@sam"), { 41 + 5, 0 }, {}, {}, true },
        { "add, 3 pt below", person("Сэм", "@sam"), { 0, -13 - 3 }, { "@sam" }, {}, true },
        { "cancel", person("Кай", "@kai", "pending_out"), {}, {}, { "@kai" }, true },
        { "waiting for the owner", person("Юки", "@yuki", "pending_in"), {}, {}, {}, false },
        { "a friend", person("Оля", "@olya", "friend"), {}, {}, {}, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w({ c.candidate });
        const kit::Point centre = Window::inWindow(w.pill(0)).center();
        w.host.mouseDown(centre);
        // The shrinking follows the press alone, so it appears even in the case whose release will
        // be too far away to count.
        EXPECT_EQ(w.pill(0).layer()->affineTransform(),
            c.shrinks ? kit::AffineTransform::makeScale(0.94, 0.94) : kit::AffineTransform());
        w.host.mouseUp(centre + c.releaseOffset);
        // The scale is gone after the release whether or not the tap counted.
        EXPECT_EQ(w.pill(0).layer()->affineTransform(), kit::AffineTransform());
        EXPECT_EQ(w.added, c.added);
        EXPECT_EQ(w.cancelled, c.cancelled);
    }
}

// Tests AddPill alone, without a row or a search, so the refusal of clicks is shown to be the
// pill's own and not its owner's.
TEST_F(FriendSearchViewTest, ADisabledPillNeitherShrinksNorReports)
{
    kit::HeadlessWindowHost host({ 200, 100 });
    for (const State state : { State::pendingIn, State::added, State::addable, State::pendingOut }) {
        SCOPED_TRACE(static_cast<int>(state));
        auto pill = AddPill::create(state);
        pill->setFrameOrigin({ 50, 40 });
        host.contentView().addSubview(pill);
        int taps = 0;
        pill->onTap = [&taps] { ++taps; };
        // Holds for disabled pills too: accepting the first click in an inactive window does not
        // depend on whether the pill will act on it.
        EXPECT_TRUE(pill->acceptsFirstMouse({}));
        host.mouseDown(pill->frame().center());
        const bool enabled = state == State::addable || state == State::pendingOut;
        EXPECT_EQ(pill->isPressed(), enabled);
        host.mouseUp(pill->frame().center());
        EXPECT_EQ(taps, enabled ? 1 : 0);
        // The next pill takes the same place, so this one must go first. The host also outlives
        // `taps`, which onTap refers to.
        pill->removeFromSuperview();
    }
}

// Escape and the close button end in the same onClose. The handler here only counts and does not
// hide the search, so the button can still be clicked after Escape.
TEST_F(FriendSearchViewTest, EscapeClosesReturnDoesNothingAndTheButtonsReport)
{
    Window w({ person("Сэм", "@sam") });
    w.type("с");
    const size_t queries = w.queries.size();
    w.host.pressKey(kit::Key::enter);
    EXPECT_EQ(w.closes, 0);
    // Return must not send the current text again as a query, nor close the search.
    EXPECT_EQ(w.queries.size(), queries);
    w.host.pressKey(kit::Key::escape);
    EXPECT_EQ(w.closes, 1);

    w.host.click(Window::inWindow(*w.search->closeButton()).center());
    EXPECT_EQ(w.closes, 2);

    const kit::Rect link = Window::inWindow(*w.search->linkButton());
    w.host.mouseDown(link.center());
    EXPECT_EQ(w.search->linkButton()->layer()->backgroundColor(), kit::Color::white(0.11));
    // The link button has the same tolerance as the pills: 2.5 points past its edge counts as a
    // tap, while 4 points below is too far and leaves the count at 1.
    w.host.mouseUp({ link.maxX() + 2.5, link.midY() });
    EXPECT_EQ(w.search->linkButton()->layer()->backgroundColor(), kit::Color::white(0.06));
    EXPECT_EQ(w.links, 1);
    w.host.mouseDown(link.center());
    w.host.mouseUp({ link.maxX() + 4, link.midY() });
    EXPECT_EQ(w.links, 1);
}

// show() does two jobs: it plays the reveal only when the search was closed, and it moves the
// search, empties the field and restores the full list every time.
TEST_F(FriendSearchViewTest, OpeningRevealsOnceAndAlwaysStartsWithAnEmptyField)
{
    Window w({ person("Сэм", "@sam"), person("Оля", "@olya") });
    EXPECT_TRUE(w.search->isShown());
    EXPECT_EQ(w.search->alpha(), 1);
    EXPECT_EQ(w.search->frame().origin, kOrigin);
    EXPECT_EQ(w.search->layer()->anchorPoint(), (kit::Point { 0.5, 0.2 }));
    // With the anchor point at (0.5, 0.2) instead of the centre, the layer must still lie where
    // the view is. The tolerance allows for rounding in that arithmetic.
    const kit::Rect layerFrame = w.search->layer()->frame();
    EXPECT_NEAR(layerFrame.minX(), 30, 1e-9);
    EXPECT_NEAR(layerFrame.minY(), 20, 1e-9);
    // The cast gives null both when there is no animation under the key and when it is of another
    // type, so the check has to come before the fields are read.
    const auto* reveal = dynamic_cast<const kit::SpringAnimation*>(w.search->layer()->animation("reveal"));
    ASSERT_NE(reveal, nullptr);
    EXPECT_EQ(reveal->keyPath, "transform");
    EXPECT_EQ(reveal->damping, 16);
    EXPECT_EQ(reveal->stiffness, 420);
    EXPECT_EQ(reveal->mass, 0.9);
    // The animation lasts as long as the spring needs to come to rest; a shorter duration would
    // cut its motion off.
    EXPECT_DOUBLE_EQ(reveal->duration, reveal->settlingDuration());
    // Scaled by (0.82, 0.7), then dropped by 12 points.
    EXPECT_EQ(
        std::get<kit::Transform3D>(*reveal->fromValue).project({ 10, 10 }), (kit::Point { 8.2, 7 - 12 }));
    const auto* fade = dynamic_cast<const kit::BasicAnimation*>(w.search->layer()->animation("fade"));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration, 0.14);

    w.type("сэм");
    ASSERT_EQ(w.names(), std::vector<std::string> { "Сэм" });
    // Two seconds let the reveal finish and be removed. Otherwise the check after the second
    // show() could not tell a new reveal from the old one.
    time.advance(2);
    time.engine.evaluate(time.now());
    ASSERT_EQ(w.search->layer()->animation("reveal"), nullptr);
    // Counted after the three keystrokes, so a query raised by show() clearing the field would
    // make the number grow.
    const size_t queries = w.queries.size();
    w.search->show({ 50, 60 });
    EXPECT_EQ(w.search->frame().origin, (kit::Point { 50, 60 }));
    EXPECT_EQ(w.search->layer()->animation("reveal"), nullptr);
    EXPECT_EQ(w.search->field()->text(), "");
    EXPECT_EQ(w.names(), (std::vector<std::string> { "Сэм", "Оля" }));
    // Emptying the field is not the owner's typing.
    EXPECT_EQ(w.queries.size(), queries);
}

// hide() changes the state at once: isShown() is false and alpha is 0 while the fade still runs.
// isHidden() stays false, as a closed search is merely transparent.
TEST_F(FriendSearchViewTest, HidingGivesUpTheKeyboardAndFadesOut)
{
    Window w({ person("Сэм", "@sam") });
    w.type("с");
    ASSERT_TRUE(w.search->field()->isEditing());
    w.search->hide();
    EXPECT_FALSE(w.search->isShown());
    EXPECT_FALSE(w.search->field()->isEditing());
    EXPECT_FALSE(w.search->isHidden());
    EXPECT_EQ(w.search->alpha(), 0);
    // The closing fade is stored under "opacity", whereas the opening one uses "fade".
    const auto* fade = dynamic_cast<const kit::BasicAnimation*>(w.search->layer()->animation("opacity"));
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->duration, 0.12);
    // A second hide does nothing; the next show reveals again.
    w.search->hide();
    w.search->show(kOrigin);
    EXPECT_TRUE(w.search->isShown());
    EXPECT_NE(w.search->layer()->animation("reveal"), nullptr);
}

// headToken is asked once per row, from the top down, with the candidate's presetStep. It may
// return nothing, and the row must cope with that.
TEST_F(FriendSearchViewTest, RowsShowTheHeadPictureOfTheirLook)
{
    Window w({ person("Сэм", "@sam", "none", 7), person("Оля", "@olya", "none", 3) });
    std::vector<int64_t> asked;
    w.search->headToken = [&asked](int64_t look) -> std::optional<kit::Image> {
        asked.push_back(look);
        if (look == 3)
            return std::nullopt;
        return kit::Image(60, 60);
    };
    // The rows built by show() had no headToken to ask, so they are built again now that it is
    // set.
    w.search->rebuild();
    EXPECT_EQ(asked, (std::vector<int64_t> { 7, 3 }));
    ASSERT_EQ(w.search->rows().size(), 2u);
    const auto& sam = *w.search->rows()[0]->headDisc();
    // Centred in the 42-point row, (42 - 30) / 2 = 6. A radius of 15 makes the 30-point square a
    // circle, and the picture is cut to it only because the layer masks to its bounds.
    EXPECT_EQ(sam.frame(), (kit::Rect { 8, 6, 30, 30 }));
    EXPECT_EQ(sam.cornerRadius(), 15);
    EXPECT_TRUE(sam.masksToBounds());
    ASSERT_TRUE(sam.contents());
    EXPECT_EQ(sam.contents()->width(), 60);
    EXPECT_EQ(sam.contentsGravity(), kit::ContentsGravity::resizeAspectFill);
    // At scale 2 the 60-pixel picture covers exactly the 30 points of the disc.
    EXPECT_EQ(sam.contentsScale(), 2);
    // Without a picture the grey disc stays empty.
    EXPECT_FALSE(w.search->rows()[1]->headDisc()->contents());
    EXPECT_EQ(w.search->rows()[1]->headDisc()->backgroundColor(), kit::Color::white(0.1));
}

// The name and the handle are both too long for the row. They start at 46 and the addable pill at
// 198, so each has at most 152 points before it has to be cut.
TEST_F(FriendSearchViewTest, ALongNameEndsBeforeThePill)
{
    Window w({ person("Александра Константинопольская-Старшая", "@a_very_long_handle_for_a_search_row") });
    ASSERT_EQ(w.search->rows().size(), 1u);
    const auto& row = *w.search->rows()[0];
    EXPECT_LE(row.nameLabel()->frame().maxX(), row.addButton()->frame().minX());
    EXPECT_LE(row.handleLabel()->frame().maxX(), row.addButton()->frame().minX());
    EXPECT_EQ(row.nameLabel()->lineBreakMode(), kit::LineBreakMode::truncatingTail);
}

// interactiveView() takes a point in the search's own coordinates and returns the control there,
// or null. Controls also answer slightly outside their frames, which the cases 2.5 and 3.5 points
// away check.
TEST_F(FriendSearchViewTest, TheControlsUnderAPoint)
{
    Window w({ person("Сэм", "@sam"), person("Оля", "@olya", "friend") });
    auto& search = *w.search;
    ASSERT_EQ(search.rows().size(), 2u);
    const kit::Rect close = search.closeButton()->frame();
    const kit::Rect link = search.linkButton()->frame();
    const kit::Rect field = search.fieldBox()->frame();
    // The first row's pill, in the search's coordinates.
    const kit::Rect pill
        = search.rows()[0]->addButton()->convertRectToView(search.rows()[0]->addButton()->bounds(), &search);
    // The second row belongs to a friend. Its centre is left of the pill, so the row itself is the
    // expected answer.
    const kit::Rect row = search.rows()[1]->convertRectToView(search.rows()[1]->bounds(), &search);
    struct Case {
        const char* name;
        kit::Point point;
        const kit::View* view;
    };
    // A point on the field's box gives the text field, not the box, and a point on a row's name
    // gives the row, not the label. With two rows the lower one ends at y = 52 + 110 = 162, so
    // (150, 80) lies in the results area but on no row.
    const Case cases[] = {
        { "close", close.center(), search.closeButton().get() },
        { "3.5 pt left of close", { close.minX() - 3.5, close.midY() }, search.closeButton().get() },
        { "footer, 3.5 pt below", { link.midX(), link.minY() - 3.5 }, search.linkButton().get() },
        { "field box", field.center(), search.field().get() },
        { "2.5 pt above the field box", { field.midX(), field.maxY() + 2.5 }, search.field().get() },
        { "pill", pill.center(), search.rows()[0]->addButton().get() },
        { "2.5 pt left of the pill", { pill.minX() - 2.5, pill.midY() },
            search.rows()[0]->addButton().get() },
        { "the first row's name", { 60, pill.midY() }, search.rows()[0].get() },
        { "the second row", row.center(), search.rows()[1].get() },
        { "under the rows", { 150, 80 }, nullptr },
        { "the title", { 40, 300 }, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(search.interactiveView(c.point), c.view);
    }
}

} // namespace friend_search_view_test
