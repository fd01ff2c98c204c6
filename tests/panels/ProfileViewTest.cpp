/*
 * Checks with GoogleTest how a profile overlay builds its plates, where it puts them, which clicks
 * it takes and how it animates. The fixture puts a fresh profile above a plain sibling view. Tests
 * then call configure or configureOwner, which fills the plates in built() and the controls in
 * interactives(), and read labels, frames and layers from there. Tests about placement, clicks or
 * motion also mount the view tree and call show, which needs a card rectangle, the scene size and
 * a band. Expected frames count y upwards, so a larger y is higher on the plate.
 */
#include "panels/ProfileView.h"

#include "PanelStage.h"
#include "cards/CardView.h"
#include "cards/RecordingPuppet.h"
#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/headless/HeadlessPanel.h"
#include "panels/ActionButton.h"
#include "panels/CloseButton.h"
#include "panels/PlateButton.h"
#include "panels/ProfileStatusChip.h"

#include <functional>
#include <string>
#include <vector>

namespace profile_view_test {

using namespace vidar;
using Plate = ProfileBento::Plate;
using Facet = ProfileView::Facet;

// The middle is at x = 278 + 92 / 2 = 324, and the header is expected to stand centred on it.
constexpr kit::Rect kCard { 278, 142, 92, 112 };
// Catcher repeats 900 by 420 as literals, so a new size here has to be made there too.
constexpr kit::Size kScene { 900, 420 };
constexpr ProfileBento::Band kBand { 78, 738 };

// Every label's text inside a view, depth first.
void collectTexts(const kit::View& view, std::vector<std::string>& texts)
{
    // A label is recorded before its subviews are visited, and siblings follow subview order. The
    // expected lists below therefore check the order of the labels as well as their words.
    if (const auto* label = dynamic_cast<const kit::Label*>(&view))
        texts.push_back(label->text());
    for (const auto& sub : view.subviews())
        collectTexts(*sub, texts);
}

std::vector<std::string> texts(const kit::View& view)
{
    std::vector<std::string> result;
    collectTexts(view, result);
    return result;
}

// Picks the controls of one class by dynamic_cast and keeps the order of interactives(). The
// pointers own nothing, so fetch them again after a new configure instead of reusing old ones.
template <typename Control> std::vector<Control*> controlsOf(const ProfileView& profile)
{
    std::vector<Control*> found;
    for (const auto& view : profile.interactives())
        if (auto* control = dynamic_cast<Control*>(view.get()))
            found.push_back(control);
    return found;
}

// Leaves out the close button, the status chip and the plate button, so an index in this list is
// not an index in interactives().
std::vector<std::string> buttonTitles(const ProfileView& profile)
{
    std::vector<std::string> titles;
    for (auto* button : controlsOf<ActionButton>(profile))
        titles.push_back(button->title());
    return titles;
}

// Fixture whose profile is neither filled nor mounted at first. A test sets its callbacks, fills
// the profile and then mounts the tree if it needs clicks or animation.
class ProfileViewTest : public test::PanelStage {
protected:
    void SetUp() override
    {
        profile = ProfileView::create();
        // Under the overlay, a view that hears the clicks that fall through it.
        below = kit::View::create({ 0, 0, kScene.width, kScene.height });
        root = kit::View::create({ 0, 0, kScene.width, kScene.height });
        // The sibling goes in first so that the profile lies on top and gets the first chance at a
        // click.
        root->addSubview(below);
        root->addSubview(profile);
    }

    // Fills the profile as friend 3 with enough data for all five plates. Set onUnfriend and
    // onBlock before calling this, because their buttons are expected only when the callbacks are
    // wired.
    void configureFriend(const std::string& name = "Аня", std::vector<int64_t> mutuals = { 1, 2 },
        std::optional<bool> onShelf = std::nullopt, std::shared_ptr<HeadPuppet> rig = nullptr)
    {
        profile->configure(3, name, "@anya", "строю", { { "💻", "работаю", ProfileView::presenceDot() } },
            { "кофе", "код" }, mutuals, std::move(rig), false, onShelf,
            [](int64_t) -> std::optional<kit::Image> { return std::nullopt; });
    }

    void showOnStage()
    {
        mount(root, kScene);
        // With the panel no longer key, a click arrives as a first mouse click, which a view has
        // to accept explicitly. Catcher does so for this reason.
        host->panel().resignKey();
        profile->show(kCard, kScene, kBand, std::nullopt);
        // One second of stage time lets the staggered reveal play out before a test clicks on
        // anything.
        run(1);
    }

    // A control's centre in the window.
    static kit::Point centre(const kit::View& view)
    {
        // A null target view means window coordinates, the ones host->click is given.
        return view.convertPointToView(view.bounds().center(), nullptr);
    }

    std::shared_ptr<ProfileView> profile;
    std::shared_ptr<kit::View> below;
    std::shared_ptr<kit::View> root;
};

TEST_F(ProfileViewTest, AFriendsPlatesInOrder)
{
    std::vector<std::string> fired;
    profile->onUnfriend = [&] { fired.push_back("unfriend"); };
    profile->onBlock = [&] { fired.push_back("block"); };
    configureFriend("Аня", { 1, 2 }, true);
    EXPECT_EQ(profile->friendIndex(), 3);
    EXPECT_FALSE(profile->isOwner());
    // Header, now, about, mutuals and actions: the default mutuals { 1, 2 } bring in the fourth of
    // these.
    ASSERT_EQ(profile->built().size(), 5u);

    const auto& header = *profile->built().at(Plate::header).view;
    EXPECT_EQ(texts(header), (std::vector<std::string> { "Аня", "@anya" }));
    EXPECT_EQ(texts(*profile->built().at(Plate::now).view), std::vector<std::string> { "💻 работаю" });
    EXPECT_EQ(texts(*profile->built().at(Plate::about).view),
        (std::vector<std::string> { "строю", "кофе", "код" }));
    // The close button first, then the actions in their rows.
    ASSERT_TRUE(dynamic_cast<CloseButton*>(profile->interactives().at(0).get()));
    EXPECT_EQ(buttonTitles(*profile),
        (std::vector<std::string> {
            "реакции", "сообщение", "вместе", "с полки", "удалить", "заблокировать" }));
    const auto buttons = controlsOf<ActionButton>(*profile);
    // The first row has full-strength buttons, while the shelf button opening the second row is
    // subdued.
    EXPECT_FALSE(buttons[2]->isSubdued());
    EXPECT_TRUE(buttons[3]->isSubdued());
    // Each row fills 232 points with gaps of 8.
    EXPECT_NEAR(buttons[0]->frame().width() + buttons[1]->frame().width() + buttons[2]->frame().width() + 16,
        232, 1e-9);
    EXPECT_NEAR(buttons[3]->frame().width() + buttons[4]->frame().width() + buttons[5]->frame().width() + 16,
        232, 1e-9);
    // Plates are the plate look.
    EXPECT_EQ(header.layer()->backgroundColor(), kit::Color::fromRGB255(20, 20, 25));
    EXPECT_EQ(header.layer()->borderColor(), kit::Color::white(0.08));
    EXPECT_EQ(header.layer()->borderWidth(), 1);
    EXPECT_EQ(header.layer()->cornerRadius(), 14);

    // The actions plate: two rows of 30, 8 apart, 12 inside.
    EXPECT_EQ(profile->built().at(Plate::actions).size, (kit::Size { 256, 30 + 8 + 30 + 24 }));
    // The first row sits higher, at y = 92 - 12 - 30 = 50, and the second rests on the bottom
    // inset at y = 12.
    EXPECT_EQ(buttons[0]->frame().origin, (kit::Point { 12, 92 - 12 - 30 }));
    EXPECT_EQ(buttons[3]->frame().origin, (kit::Point { 12, 12 }));
}

TEST_F(ProfileViewTest, ShelfButtonAndQuietButtonsFollowWhatIsWired)
{
    // One wiring of the profile and the titles expected after the three standing buttons. In
    // onShelf, no value means no shelf button, true offers taking the friend off and false offers
    // putting one on.
    struct Case {
        std::string name;
        std::optional<bool> onShelf;
        bool unfriend;
        bool block;
        std::vector<std::string> quiet;
    };
    const Case cases[] = {
        { "off the shelf, nothing wired", std::nullopt, false, false, {} },
        { "a slot with a friend", true, false, false, { "с полки" } },
        { "a slot without one", false, false, false, { "на полку" } },
        { "an off-shelf friend with unfriend and block", std::nullopt, true, true,
            { "удалить", "заблокировать" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Naming std::function gives both arms of the conditional one type, and nullptr turns into
        // an empty function. Assigning it in each round also clears what the previous case wired,
        // since the profile is shared by all the cases.
        profile->onUnfriend = c.unfriend ? std::function<void()>([] {}) : nullptr;
        profile->onBlock = c.block ? std::function<void()>([] {}) : nullptr;
        configureFriend("Аня", {}, c.onShelf);
        auto titles = buttonTitles(*profile);
        // Drops "реакции", "сообщение" and "вместе", which are there in every case, to leave just
        // the quiet row.
        titles.erase(titles.begin(), titles.begin() + 3);
        EXPECT_EQ(titles, c.quiet);
        // Without quiet buttons the second row and its gap go away: 30 + 0 + 24 = 54 for one row,
        // 60 + 8 + 24 = 92 for two.
        const double rows = c.quiet.empty() ? 1 : 2;
        EXPECT_EQ(profile->built().at(Plate::actions).size.height, rows * 30 + (rows - 1) * 8 + 24);
    }
}

TEST_F(ProfileViewTest, ALonelyFriendGetsOnlyTheHeaderAndTheActions)
{
    // The tagline holds nothing but whitespace and must count as missing, or an about plate would
    // appear. Empty facets and mutuals likewise bring no plate, and with no mutuals a null head
    // provider is fine.
    profile->configure(5, "", "", "  \n ", {}, {}, {}, nullptr, false, std::nullopt, nullptr);
    EXPECT_EQ(profile->built().size(), 2u);
    EXPECT_TRUE(profile->built().contains(Plate::header));
    EXPECT_TRUE(profile->built().contains(Plate::actions));
    // A friend without a name is "друг"; without a handle the header has one line.
    EXPECT_EQ(texts(*profile->built().at(Plate::header).view), std::vector<std::string> { "друг" });
}

TEST_F(ProfileViewTest, TheHeaderKeepsBetween140And256)
{
    profile->configure(0, "Ян", "", std::nullopt, {}, {}, {}, nullptr, false, std::nullopt, nullptr);
    // Size and name height are copied out, not referenced, because the next configure builds a new
    // header.
    const auto narrow = profile->built().at(Plate::header).size;
    EXPECT_EQ(narrow.width, 140);
    const double nameHeight = profile->built().at(Plate::header).view->subviews().at(0)->frame().height();
    // A name alone needs its own height and 12 above and below it.
    EXPECT_EQ(narrow.height, 12 + nameHeight + 12);

    profile->configure(
        0, std::string(40, 'W'), "@handle", std::nullopt, {}, {}, {}, nullptr, false, std::nullopt, nullptr);
    const auto& header = profile->built().at(Plate::header);
    EXPECT_EQ(header.size.width, 256);
    // The name keeps its height whatever its text, so the value measured on "Ян" still holds. The
    // handle line adds 16, including the 2 points that part it from the name.
    EXPECT_EQ(header.size.height, 12 + nameHeight + 12 + 16);
    // The name is cut before the close button, which stands 12 inside the right edge.
    const auto& name = *header.view->subviews().at(0);
    const auto& close = *controlsOf<CloseButton>(*profile).at(0);
    EXPECT_LE(name.frame().maxX(), close.frame().minX() - 8);
    // The button starts at x = 256 - 12 - 26 = 218, so a long name has to end by 210. Vertically
    // it is centred in the header.
    EXPECT_EQ(close.frame(), (kit::Rect { 256 - 12 - 26, (header.size.height - 26) / 2, 26, 26 }));
    const auto& handle = *header.view->subviews().at(1);
    // The handle stands below the name: its top edge is 2 points under the name's bottom edge.
    EXPECT_EQ(handle.frame().maxY(), name.frame().minY() - 2);
}

TEST_F(ProfileViewTest, TheNowPlateShowsThreeFacetsAndWrapsALongOne)
{
    // Two such words go into one facet, and each is wider than the plate by itself, so breaking at
    // the space alone would not make the text fit.
    const std::string longText(300, 'a');
    profile->configure(0, "Аня", "", std::nullopt,
        { { "", "на месте", ProfileView::presenceDot() }, { "🎧", "музыка", std::nullopt },
            { "", longText + " " + longText, ProfileView::presenceDot() },
            { "", "четвёртый", std::nullopt } },
        {}, {}, nullptr, false, std::nullopt, nullptr);
    const auto& now = *profile->built().at(Plate::now).view;
    // Four facets go in and three come out; the last one is dropped.
    ASSERT_EQ(now.subviews().size(), 3u);
    // A pill with a dot: the text from 23, 10 from the end; one without starts at 10.
    const auto& pill = *now.subviews()[0];
    EXPECT_EQ(pill.frame().height(), 24);
    EXPECT_EQ(pill.layer()->backgroundColor(), kit::Color::fromRGB255(255, 179, 122, 0.12));
    ASSERT_EQ(pill.layer()->sublayers().size(), 2u);
    // The dot of 7 is centred in the 24-point pill, (24 - 7) / 2 = 8.5. It ends at x = 17, and 6
    // more points lead to the text at 23.
    EXPECT_EQ(pill.layer()->sublayers()[0]->frame(), (kit::Rect { 10, 8.5, 7, 7 }));
    EXPECT_EQ(pill.subviews().at(0)->frame().minX(), 23);
    EXPECT_EQ(now.subviews()[1]->subviews().at(0)->frame().minX(), 10);
    // Emoji and text are joined by one space into a single label.
    EXPECT_EQ(texts(*now.subviews()[1]), std::vector<std::string> { "🎧 музыка" });
    // Too wide for a pill: a label of three lines at most, 232 wide, without its dot.
    const auto* wrapped = dynamic_cast<const kit::Label*>(now.subviews()[2].get());
    // The cast tells the two forms apart: a pill is a view with a label inside, while a wrapped
    // facet is itself the label.
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->frame().width(), 232);
    EXPECT_EQ(wrapped->maximumNumberOfLines(), 3);
    // Taller than a pill, which shows that the text really took more than one line.
    EXPECT_GT(wrapped->frame().height(), 24);
    EXPECT_EQ(profile->built().at(Plate::now).size.width, 256);
}

TEST_F(ProfileViewTest, AboutShowsATrimmedTaglineAndSixTagsFlowedIntoRows)
{
    profile->configure(0, "Аня", "", "  строю штуки \n", {},
        { "кофе", "код", "сова", "книги", "горы", "джаз", "седьмой" }, {}, nullptr, false, std::nullopt,
        nullptr);
    const auto& about = profile->built().at(Plate::about);
    const auto shown = texts(*about.view);
    EXPECT_EQ(shown.front(), "строю штуки");
    // The tagline and six tags make seven labels, so the seventh tag is left out.
    EXPECT_EQ(shown.size(), 7u);
    EXPECT_EQ(std::ranges::count(shown, "седьмой"), 0);
    // 156 is the row limit of 132 and an inset of 12 on each side.
    EXPECT_LE(about.size.width, 156);
    // Every row of chips stays within 132 points counting 6 between them.
    for (const auto& chip : about.view->subviews())
        EXPECT_LE(chip->frame().maxX(), 12 + 132 + 8 * 3);

    // A lone tag wider than a row still gets its row, cut to fit the plate.
    profile->configure(0, "Аня", "", std::nullopt, {}, { std::string(60, 'x'), "код" }, {}, nullptr, false,
        std::nullopt, nullptr);
    const auto& lone = *profile->built().at(Plate::about).view;
    ASSERT_EQ(lone.subviews().size(), 2u);
    EXPECT_EQ(lone.subviews()[0]->frame().width(), 132);
    // A greater y is higher up, so the lone tag has the upper row and "код" follows on the next
    // one.
    EXPECT_GT(lone.subviews()[0]->frame().minY(), lone.subviews()[1]->frame().minY());
}

TEST_F(ProfileViewTest, MutualsShowFourHeadsAndSayWhenThereAreMore)
{
    // Four is the largest count shown in full and five the first that needs "и ещё", so the pair
    // covers both sides of the limit.
    for (size_t count : { 4u, 5u }) {
        SCOPED_TRACE(count);
        std::vector<int64_t> mutuals;
        for (size_t i = 0; i < count; ++i)
            mutuals.push_back(static_cast<int64_t>(i));
        std::vector<int64_t> asked;
        profile->configure(7, "Аня", "", std::nullopt, {}, {}, mutuals, nullptr, false, std::nullopt,
            [&asked](int64_t index) -> std::optional<kit::Image> {
                asked.push_back(index);
                // Only friend 0 has a picture, so one head shows an image and the others fall back
                // to a plain fill.
                return index == 0 ? std::optional(kit::Image(44, 44)) : std::nullopt;
            });
        const auto& plate = *profile->built().at(Plate::mutuals).view;
        const auto& row = *plate.subviews().at(0);
        const auto words = texts(row);
        EXPECT_EQ(words.front(), "общие");
        EXPECT_EQ(std::ranges::count(words, "и ещё"), count > 4 ? 1 : 0);
        // Heads from the last to the first, so the first lies on top; 15 apart from after the label.
        EXPECT_EQ(asked, (std::vector<int64_t> { 3, 2, 1, 0 }));
        std::vector<kit::Layer*> heads;
        // The row's labels have layers among these sublayers too, so heads are told apart by layer
        // name.
        for (const auto& layer : row.layer()->sublayers())
            if (layer->name() == "popover.head")
                heads.push_back(layer.get());
        ASSERT_EQ(heads.size(), 4u);
        const double label = row.subviews().at(0)->frame().width();
        // Sublayers added later are drawn on top, so back() is friend 0, the leftmost head, and
        // front() is friend 3, which is 3 * 15 = 45 further right.
        EXPECT_EQ(heads.back()->frame(), (kit::Rect { label + 8, 0, 22, 22 }));
        EXPECT_EQ(heads.front()->frame(), (kit::Rect { label + 8 + 45, 0, 22, 22 }));
        EXPECT_EQ(heads.back()->borderWidth(), 1.5);
        EXPECT_TRUE(heads.back()->contents());
        EXPECT_EQ(heads.front()->backgroundColor(), kit::Color::white(0.12));
        const double more = count > 4 ? row.subviews().at(1)->frame().width() + 6 : 0;
        // Four heads of 22 set 15 apart cover 3 * 15 + 22 = 67 points. The label with its gap of 8
        // comes before them, and "и ещё" with its gap of 6 after them when it is shown.
        EXPECT_EQ(row.frame().width(), 3 * 15 + 22 + label + 8 + more);
    }
}

TEST_F(ProfileViewTest, TheOwnersVariant)
{
    std::vector<bool> dnd;
    int composer = 0;
    int settings = 0;
    profile->onToggleDND = [&](bool on) { dnd.push_back(on); };
    profile->onOpenNowComposer = [&] { ++composer; };
    profile->onOpenSettings = [&] { ++settings; };
    profile->configureOwner(
        "", "", std::nullopt, {}, { { "", "на месте", std::nullopt } }, std::nullopt, true, nullptr);
    EXPECT_TRUE(profile->isOwner());
    EXPECT_FALSE(profile->friendIndex());
    EXPECT_FALSE(profile->built().contains(Plate::mutuals));
    EXPECT_FALSE(profile->built().contains(Plate::about));
    EXPECT_EQ(texts(*profile->built().at(Plate::header).view), std::vector<std::string> { "ты" });
    // The facet "на месте" passed above does not appear here: the owner's now plate shows the
    // separate status line, or "статуса нет" without one, and then the prompt to change it.
    EXPECT_EQ(texts(*profile->built().at(Plate::now).view),
        (std::vector<std::string> { "статуса нет", "сменить статус" }));
    // Exactly four controls in the actions plate: the chip, "настройки", "облик", "о себе".
    const auto chips = controlsOf<ProfileStatusChip>(*profile);
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_TRUE(chips[0]->isActive());
    EXPECT_EQ(buttonTitles(*profile), (std::vector<std::string> { "настройки", "облик", "о себе" }));
    const auto buttons = controlsOf<ActionButton>(*profile);
    EXPECT_NEAR(chips[0]->frame().width() + 8 + buttons[0]->frame().width(), 232, 1e-9);
    // Two equal shares of the row: (232 - 8) / 2 = 112.
    EXPECT_EQ(buttons[1]->frame().width(), 112);
    EXPECT_EQ(buttons[2]->frame().width(), 112);

    // Clicked on the shelf: the chip asks for the opposite and stays as it was built; a click anywhere
    // on the now plate opens the composer.
    profile->onPing = [] { FAIL() << "no friend's actions in the owner's profile"; };
    showOnStage();
    host->click(centre(*chips[0]));
    // The chip was built active, so a click asks for false. It does not switch itself; the new
    // state comes in with the next configureOwner.
    EXPECT_EQ(dnd, std::vector<bool> { false });
    EXPECT_TRUE(chips[0]->isActive());
    const auto& now = *profile->built().at(Plate::now).view;
    host->click(now.convertPointToView({ 20, 10 }, nullptr));
    EXPECT_EQ(composer, 1);
    // interactiveView takes a point in the profile's own coordinates. The plates are direct
    // subviews, so a plate's frame can be used without conversion.
    ASSERT_TRUE(dynamic_cast<PlateButton*>(profile->interactiveView(now.frame().center())));
    host->click(centre(*buttons[0]));
    EXPECT_EQ(settings, 1);

    profile->configureOwner("Вика", "@vika", "делаю Vidar", { "кофе" }, {}, "💻 работаю", false, nullptr);
    // The controls are looked up again because the second configureOwner built new ones.
    EXPECT_FALSE(controlsOf<ProfileStatusChip>(*profile).at(0)->isActive());
    EXPECT_EQ(texts(*profile->built().at(Plate::now).view).front(), "💻 работаю");
    EXPECT_TRUE(profile->built().contains(Plate::about));
}

TEST_F(ProfileViewTest, PeerTextIsShownAsItCame)
{
    profile->configure(0, "<b>Аня</b>", "@a&amp;b", "<i>строю</i>", { { "", "<u>тут</u>", std::nullopt } },
        { "<s>tag</s>" }, {}, nullptr, false, std::nullopt, nullptr);
    // Texts from all plates are pooled and compared as whole strings. Tags or entities that were
    // interpreted, stripped or escaped again would bring a count down to 0.
    std::vector<std::string> all;
    for (const auto& [plate, built] : profile->built())
        collectTexts(*built.view, all);
    for (const std::string expected :
        { "<b>Аня</b>", "@a&amp;b", "<i>строю</i>", "<u>тут</u>", "<s>tag</s>" })
        EXPECT_EQ(std::ranges::count(all, expected), 1) << expected;
}

TEST_F(ProfileViewTest, PlatesStandWhereTheBentoSaysAndOnlyTheyTakeThePointer)
{
    // Hides the fixture's view of the same name, which is why the view is reached through
    // this->below further down.
    int below = 0;
    // Covers the scene beneath the profile and counts the clicks that reach it, so a test can tell
    // a click the overlay took from one it let through.
    struct Catcher final : kit::View {
        Catcher(int& count)
            : kit::View({ 0, 0, 900, 420 })
            , count(count)
        {
        }
        bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }
        void mouseDown(const kit::MouseEvent&) override { ++count; }
        // Refers to the test's counter, which therefore has to outlive the view.
        int& count;
    };
    auto catcher = std::shared_ptr<Catcher>(new Catcher(below));
    this->below->addSubview(catcher);
    int pings = 0;
    profile->onPing = [&] { ++pings; };
    configureFriend();
    showOnStage();

    ASSERT_TRUE(profile->plan());
    EXPECT_EQ(profile->frame(), (kit::Rect { { 0, 0 }, kScene }));
    std::map<Plate, kit::Size> sizes;
    for (const auto& [plate, built] : profile->built()) {
        sizes[plate] = built.size;
        EXPECT_EQ(built.view->superview(), profile.get());
        EXPECT_EQ(built.view->frame().origin, profile->plan()->rects.at(plate).origin);
        EXPECT_EQ(built.view->frame().size, built.size);
    }
    // Planning again from the same card, scene and band with the sizes collected above must give
    // an equal plan, so show may not use any other input.
    EXPECT_EQ(*profile->plan(), ProfileBento::plan(kCard, kScene, kBand, std::nullopt, sizes));

    // On a plate, 2 points beside it, and clear of it.
    const kit::Rect actions = profile->built().at(Plate::actions).view->frame();
    // A plate takes the pointer up to 2 points outside its frame: 1.5 is a hit and 2.5 a miss.
    EXPECT_TRUE(profile->hits({ actions.maxX() + 1.5, actions.midY() }));
    EXPECT_FALSE(profile->hits({ actions.maxX() + 2.5, actions.midY() }));
    EXPECT_FALSE(profile->hits({ 20, 400 }));
    // Controls are found 3 points around them.
    auto* ping = controlsOf<ActionButton>(*profile).at(0);
    // The button lies inside a plate, so its bounds have to be converted into the profile's
    // coordinates before they are used with interactiveView.
    const kit::Rect pingRect = ping->convertRectToView(ping->bounds(), profile.get());
    EXPECT_EQ(profile->interactiveView({ pingRect.minX() - 2.5, pingRect.midY() }), ping);
    EXPECT_EQ(profile->interactiveView({ pingRect.midX(), pingRect.maxY() + 2.9 }), ping);
    // Controls end 12 points inside the plate and reach 3 further, which leaves the outer 9 points
    // bare. A point 3 from both edges is on the plate but on no control.
    EXPECT_EQ(profile->interactiveView({ actions.maxX() - 3, actions.maxY() - 3 }), nullptr);

    // Real clicks: on "реакции", on a plate's bare surface, and beside the plates.
    host->click(centre(*ping));
    EXPECT_EQ(pings, 1);
    host->click(profile->convertPointToView({ actions.maxX() - 3, actions.maxY() - 3 }, nullptr));
    // The bare surface swallows the click instead of passing it to the view below.
    EXPECT_EQ(below, 0);
    host->click({ 20, 400 });
    EXPECT_EQ(below, 1);

    // Hidden, nothing is taken.
    profile->hide();
    // No time runs between hide and this click, so the profile must stop taking the pointer at
    // once and not when its fade ends. The button pointer is still good, since hiding keeps the
    // plates.
    host->click(centre(*ping));
    EXPECT_EQ(pings, 1);
    EXPECT_EQ(below, 2);
}

TEST_F(ProfileViewTest, PlatesSpringInOneAfterAnotherOnlyWhenTheProfileWasHidden)
{
    // No now plate: the later plates keep their places in the stagger.
    profile->configure(3, "Аня", "@anya", "строю", {}, {}, { 1 }, nullptr, false, std::nullopt, nullptr);
    // Mounted by hand because showOnStage would run a second of time and finish the reveal that is
    // examined here.
    mount(root, kScene);
    const double start = time.now();
    profile->show(kCard, kScene, kBand, std::nullopt);
    EXPECT_TRUE(profile->isShown());
    // The profile itself is opaque straight away; the fading in is done by each plate's layer.
    EXPECT_EQ(profile->alpha(), 1);
    // Position 1 belongs to the missing now plate. The actions still start at 2 * 0.032 = 0.064
    // and the mutuals at 4 * 0.032 = 0.128 seconds.
    const std::map<Plate, size_t> order { { Plate::header, 0 }, { Plate::actions, 2 }, { Plate::about, 3 },
        { Plate::mutuals, 4 } };
    for (const auto& [plate, position] : order) {
        SCOPED_TRACE(std::string(ProfileBento::rawValue(plate)));
        const auto& layer = *profile->built().at(plate).view->layer();
        const auto* spring = dynamic_cast<const kit::SpringAnimation*>(layer.animation("reveal"));
        ASSERT_TRUE(spring);
        EXPECT_NEAR(*spring->beginTime, start + 0.032 * static_cast<double>(position), 1e-9);
        EXPECT_EQ(spring->damping, 16);
        EXPECT_EQ(spring->stiffness, 420);
        EXPECT_EQ(spring->mass, 0.9);
        // Filling backwards holds the starting value until beginTime. Without it a waiting plate
        // would stand fully visible in place and then jump back to start its reveal.
        EXPECT_EQ(spring->fillMode, kit::FillMode::backwards);
        EXPECT_EQ(spring->fromValue,
            kit::AnimatableValue(kit::Transform3D::makeTranslation(0, -10).scaled(0.86, 0.86)));
        const auto* fade = dynamic_cast<const kit::BasicAnimation*>(layer.animation("fade"));
        ASSERT_TRUE(fade);
        EXPECT_NEAR(*fade->beginTime, *spring->beginTime, 1e-9);
        EXPECT_EQ(fade->duration, 0.14);
    }
    // On virtual time: the last plate waits unseen for its turn while the first is already fading in.
    time.advance(0.05);
    // Evaluates the animations at exactly this moment, so the presented values below are those at
    // 0.05 seconds: the header is well into its 0.14 fade, and the mutuals are still 0.078 short
    // of their start.
    time.engine.evaluate(time.now());
    const auto& header = *profile->built().at(Plate::header).view->layer();
    const auto& mutuals = *profile->built().at(Plate::mutuals).view->layer();
    EXPECT_GT(header.presentedOpacity(), 0.2);
    EXPECT_EQ(mutuals.presentedOpacity(), 0);
    EXPECT_NE(mutuals.presentedTransform(), kit::Transform3D());
    run(1.5);
    for (const auto& [plate, built] : profile->built()) {
        EXPECT_EQ(built.view->layer()->presentedOpacity(), 1);
        EXPECT_EQ(built.view->layer()->presentedTransform(), kit::Transform3D());
        // Finished animations are removed from the layer, so a later "reveal" could only come from
        // a new show.
        EXPECT_FALSE(built.view->layer()->animation("reveal"));
    }

    // Shown again while shown: only placed, no second reveal.
    profile->show(kCard.offsetBy(40, 0), kScene, kBand, std::nullopt);
    EXPECT_FALSE(profile->built().at(Plate::header).view->layer()->animation("reveal"));
    // The header follows the moved card: its middle goes from x = 324 to 364.
    EXPECT_EQ(profile->plan()->rects.at(Plate::header).minX(),
        kCard.midX() + 40 - profile->built().at(Plate::header).size.width / 2);

    // Hiding forgets the friend and the plan but not whose profile it was, and fades out.
    profile->hide();
    EXPECT_FALSE(profile->isShown());
    EXPECT_FALSE(profile->friendIndex());
    EXPECT_FALSE(profile->plan());
    EXPECT_FALSE(profile->isOwner());
    // The alpha is 0 as soon as hide returns, but isHidden is checked only after time has run for
    // the fade.
    EXPECT_EQ(profile->alpha(), 0);
    run(0.5);
    EXPECT_TRUE(profile->isHidden());
    // Hiding leaves the four plates built; a second hide then changes nothing.
    EXPECT_EQ(profile->built().size(), 4u);
    profile->hide();
    EXPECT_TRUE(profile->isHidden());
}

TEST_F(ProfileViewTest, AFriendWithoutAVisibleCardGetsACardCopyWithALiveHead)
{
    // The test shares ownership of the puppet, so its layer and recorded steps can still be read
    // after the profile lets go of it.
    auto head = std::make_shared<test::RecordingPuppet>();
    configureFriend("Аня", { 1 }, std::nullopt, head);
    ASSERT_TRUE(profile->ghost());
    EXPECT_EQ(profile->rig(), head);
    EXPECT_EQ(profile->ghost()->superview(), profile.get());
    EXPECT_TRUE(head->rootLayer()->isDescendant(profile->ghost()->layer().get()));
    EXPECT_EQ(head->eyeHolds, std::vector<double> { 1.6 });
    EXPECT_TRUE(profile->ghost()->botPill()->isHidden());

    // Hidden, nothing moves; shown, the head and then the card step with the clock.
    profile->advance(0.1);
    EXPECT_TRUE(head->steps.empty());
    const kit::Rect anchor = ProfileBento::outsideAnchor(kBand, true);
    mount(root, kScene);
    profile->show(anchor, kScene, kBand, std::nullopt);
    EXPECT_EQ(profile->ghost()->frame().origin, anchor.origin);
    // Read after show and compared as a difference, so only the step of the next advance is
    // measured.
    const double cardTime = profile->ghost()->time();
    profile->advance(0.1);
    // A single entry also proves that the advance made before show never reached the head.
    EXPECT_EQ(head->steps, std::vector<double> { 0.1 });
    EXPECT_NEAR(profile->ghost()->time(), cardTime + 0.1, 1e-9);
    // The card copy takes the pointer like a plate.
    EXPECT_TRUE(profile->hits(anchor.center()));
    // The card copy has no margin around it: 1 point outside is a miss, where a plate would still
    // take the pointer.
    EXPECT_FALSE(profile->hits({ anchor.minX() - 1, anchor.midY() }));

    // A bot's card shows its pill; a new fill drops the old copy and takes its head out.
    auto bot = std::make_shared<test::RecordingPuppet>();
    profile->configure(4, "Бот", "", std::nullopt, {}, {}, {}, bot, true, std::nullopt, nullptr);
    EXPECT_FALSE(profile->ghost()->botPill()->isHidden());
    EXPECT_EQ(head->rootLayer()->superlayer(), nullptr);
    profile->configure(4, "Бот", "", std::nullopt, {}, {}, {}, nullptr, true, std::nullopt, nullptr);
    // No rig means no card copy, even for a bot. The bot flag is kept apart from the copy and
    // still reads true below.
    EXPECT_FALSE(profile->ghost());
    EXPECT_FALSE(profile->rig());
    EXPECT_EQ(bot->rootLayer()->superlayer(), nullptr);
    EXPECT_TRUE(profile->centerIsBot());
}

TEST_F(ProfileViewTest, AReplacedPlateTakesItsControlsAlong)
{
    configureFriend();
    const size_t before = profile->interactives().size();
    profile->setPlate(Plate::actions, std::nullopt);
    // What remains is the header's close button; the removed plate's buttons must leave
    // interactives() too, or they could still be found by the pointer.
    EXPECT_EQ(profile->interactives().size(), 1u);
    EXPECT_LT(profile->interactives().size(), before);
    profile->setPlate(Plate::actions,
        profile->stackPlate(
            { ProfileView::share({ { "реакции", ProfileView::Action::ping } }, 232, 8, false) }, 256, 8));
    EXPECT_EQ(buttonTitles(*profile), std::vector<std::string> { "реакции" });
    // One row makes 30 + 24 = 54.
    EXPECT_EQ(profile->built().at(Plate::actions).size, (kit::Size { 256, 54 }));
    // Without mutuals there is no row, and a stack left with no rows yields no plate at all.
    EXPECT_FALSE(profile->stackPlate({ ProfileView::mutualRow({}, nullptr) }, 156, 8));
}

TEST_F(ProfileViewTest, EachActionAndTheChipFireTheirOwnCallback)
{
    std::vector<std::string> fired;
    // The name is captured by value because the parameter is gone once note returns, while the
    // list is captured by reference so that all callbacks write to one record.
    const auto note = [&fired](std::string name) { return [&fired, name] { fired.push_back(name); }; };
    profile->onPing = note("ping");
    profile->onBubble = note("bubble");
    profile->onTogether = note("together");
    profile->onSetOnShelf = note("shelf");
    profile->onUnfriend = note("unfriend");
    profile->onBlock = note("block");
    profile->onOpenSettings = note("settings");
    profile->onEditLook = note("look");
    profile->onEditProfile = note("about");
    profile->onToggleDND = [&fired](bool on) { fired.push_back(on ? "dnd on" : "dnd off"); };
    using Action = ProfileView::Action;
    // tap is called on a profile that was neither filled nor shown, so this checks the routing
    // from action to callback apart from any button.
    for (const auto action : { Action::ping, Action::bubble, Action::together, Action::setOnShelf,
             Action::unfriend, Action::block, Action::openSettings, Action::editLook, Action::editProfile })
        profile->tap(action);
    // The record carries the current state and the callback gets the opposite, so a chip that is
    // off reports "dnd on".
    profile->tap(ProfileView::statusChip("не беспокоить", false));
    profile->tap(ProfileView::statusChip("не беспокоить", true));
    EXPECT_EQ(fired,
        (std::vector<std::string> { "ping", "bubble", "together", "shelf", "unfriend", "block", "settings",
            "look", "about", "dnd on", "dnd off" }));

    // The chip record is as wide as the chip drawn for its word, whatever its state.
    EXPECT_LT(
        ProfileView::statusChip("тихо", false).width, ProfileView::statusChip("не беспокоить", false).width);
    EXPECT_EQ(ProfileView::statusChip("тихо", false).width, ProfileView::statusChip("тихо", true).width);
    EXPECT_EQ(ProfileView::statusChip("тихо", true).width,
        ProfileStatusChip::create("тихо", true)->frame().width());

    // Unset callbacks do nothing, and the owner's now plate is there even without a line.
    profile->onPing = nullptr;
    profile->tap(Action::ping);
    // Still the nine actions and two chip taps from above.
    EXPECT_EQ(fired.size(), 11u);
    EXPECT_TRUE(profile->ownerNowPlate(std::nullopt));
}

} // namespace profile_view_test
