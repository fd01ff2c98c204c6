/*
 * Checks a history popover from the outside: entries go in through configure, and the tests read
 * back row order, section titles, frames, styled text and the callbacks that simulated clicks
 * raise. The tests on the fixture work on a panel mounted in a stage, while those of the line
 * text, the head tokens and the two row types call static functions or create rows directly, with
 * no panel. Click tests fill the panel first, then show it and run the clock before they aim at
 * anything. In the expected frames, a larger y is higher up in the panel and in a row, but further
 * down in the scrolled list.
 */
#include "panels/HistoryPanelView.h"

#include "PanelStage.h"
#include "core/Uuid.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "model/Calendar.h"
#include "panels/FlippedStackView.h"
#include "panels/HistoryActionableRow.h"
#include "panels/HistoryRowView.h"
#include "rig/CloseGlyphButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vidar::Date;
using vidar::Freshness;
using vidar::HistoryActionableRow;
using vidar::HistoryEntry;
using vidar::HistoryPanelView;
using vidar::HistoryRowView;
using Kind = vidar::HistoryEntry::Kind;

// Each call draws a new random id, so thirty entries built from the same arguments can still be
// told apart by id, which is how highlighting picks its rows. The default time equals the default
// now of fill(), which gives such entries an age of zero.
HistoryEntry entry(Kind kind, Date ts = Date { 800'000'000 }, std::string name = "Аня",
    int64_t friendIndex = 1, bool mine = false)
{
    return HistoryEntry {
        .id = core::randomUuid(),
        .ts = ts,
        .friendIndex = friendIndex,
        .name = std::move(name),
        .mine = mine,
        .kind = std::move(kind),
    };
}

// Midday of some day in the system's time zone, so that a quarter of an hour earlier is still today.
Date midday()
{
    const auto calendar = vidar::Calendar::current();
    const Date some { 800'000'000 };
    // Shifts by whole hours and keeps the minutes: a start at 15:20 moves back 3 hours to 12:20,
    // one at 03:20 moves forward 9 hours to the same time.
    return some + (12 - calendar.hourOfDay(some)) * 3600;
}

// GoogleTest constructs the fixture anew for each test, so a panel configured, shown or released
// in one test leaves nothing behind for the next.
class HistoryPanelViewTest : public test::PanelStage {
protected:
    // The member below is initialised before this body runs, so mount() receives a panel that
    // already exists.
    HistoryPanelViewTest() { mount(panel); }

    // Replaces the whole content of the panel. The vectors are taken by value, so a test can still
    // compare its own copies with the rows afterwards. Tests of freshness must pass their own now;
    // the others can rely on the default, which matches entry().
    void fill(std::vector<HistoryEntry> actionable, std::vector<HistoryEntry> entries,
        std::set<core::Uuid> highlight = {}, Date now = Date { 800'000'000 })
    {
        panel->configure(
            std::move(actionable), std::move(entries), std::move(highlight), now, nullptr, nullptr);
    }

    // Held through a shared pointer that a test may reset, which is how the case of a row
    // outliving its panel is set up.
    std::shared_ptr<HistoryPanelView> panel = HistoryPanelView::create();
};

TEST_F(HistoryPanelViewTest, IsAFixedPopoverWithItsChromeInPlace)
{
    EXPECT_EQ(panel->frame().size, (kit::Size { 300, 244 }));
    EXPECT_FALSE(panel->isShown());
    EXPECT_EQ(panel->alpha(), 0);
    // The scroll area covers y from 7 to 210 of the 244 points, so the close button, which starts
    // at 213, stays clear of the list.
    EXPECT_EQ(panel->scroll()->frame(), (kit::Rect { 5, 7, 290, 203 }));
    EXPECT_EQ(panel->closeButton()->frame().origin, (kit::Point { 266, 213 }));
    EXPECT_EQ(panel->layer()->backgroundColor(), kit::Color::fromRGB255(18, 18, 24));
    EXPECT_EQ(panel->layer()->cornerRadius(), 17);
    // A long list never resizes the panel.
    std::vector<HistoryEntry> many;
    // Thirty rows of 28 points come to 840 points, about four times the 203 that are visible.
    for (int i = 0; i < 30; ++i)
        many.push_back(entry(Kind::reaction("🔥")));
    fill({}, many);
    EXPECT_EQ(panel->frame().size, (kit::Size { 300, 244 }));
}

TEST_F(HistoryPanelViewTest, AnEmptyHistorySaysSoAndDoesNotScroll)
{
    // One actionable entry with no ordinary rows already counts as content. Filling with it first
    // also makes the second fill prove that the label comes back and that the old row is removed.
    fill({ entry(Kind::friendRequest("@anya")) }, {});
    EXPECT_TRUE(panel->emptyLabel()->isHidden());
    fill({}, {});
    EXPECT_FALSE(panel->emptyLabel()->isHidden());
    EXPECT_EQ(panel->emptyLabel()->text(), "пока тихо");
    // A document exactly as tall as the visible area leaves no distance to scroll.
    EXPECT_EQ(panel->doc()->frame().height(), panel->scroll()->frame().height());
    EXPECT_TRUE(panel->rows().empty());
    EXPECT_TRUE(panel->actionableRows().empty());
    // The label is visible at this point, yet the document has no subviews, so the label must not
    // be placed among the rows.
    EXPECT_TRUE(panel->doc()->subviews().empty());
}

TEST_F(HistoryPanelViewTest, ShowsAtMostSixAnswersAndEightyRows)
{
    std::vector<HistoryEntry> answers;
    // One more than the limit in both lists, so that the cut itself is exercised: seven answers
    // for six places, 81 rows for 80.
    for (int i = 0; i < 7; ++i)
        answers.push_back(entry(Kind::friendRequest("@a" + std::to_string(i))));
    std::vector<HistoryEntry> rest;
    for (int i = 0; i < 81; ++i)
        rest.push_back(entry(Kind::reaction("🔥")));
    fill(answers, rest);
    // The sizes are asserted, not merely expected, because the loops below index up to these
    // counts and would read past the end of a shorter list.
    ASSERT_EQ(panel->actionableRows().size(), 6u);
    ASSERT_EQ(panel->rows().size(), 80u);
    for (size_t i = 0; i < 6; ++i) {
        // Comparing by position shows that the first entries are kept in their given order and
        // that the surplus is dropped from the end.
        EXPECT_EQ(panel->actionableRows()[i]->entry(), answers[i]);
        // Stacked under the heading, 2 points apart.
        EXPECT_EQ(panel->actionableRows()[i]->frame().minY(), 20 + 58 * static_cast<double>(i));
    }
    for (size_t i = 0; i < 80; ++i)
        EXPECT_EQ(panel->rows()[i]->entry(), rest[i]);
    // Rows touch one another; the list ends 2 points under the last.
    const double firstRow = 20 + 6 * 58 + 6 + 17;
    // firstRow works out to 20 + 348 + 6 + 17 = 391. The last of the 80 rows then starts at 391 +
    // 79 * 28 = 2603 and the document ends at 2633.
    EXPECT_EQ(panel->rows().front()->frame().minY(), firstRow);
    EXPECT_EQ(panel->rows().back()->frame().minY(), firstRow + 79 * 28);
    EXPECT_EQ(panel->doc()->frame().height(), firstRow + 80 * 28 + 2);
    // The list grows from y 0 upwards in value, so a visible rectangle starting at 0 means that a
    // freshly filled panel opens at the first answers and not at the end.
    EXPECT_EQ(panel->scroll()->documentVisibleRect().minY(), 0);
}

TEST_F(HistoryPanelViewTest, SectionsFollowFreshnessInTheOrderGiven)
{
    const Date now = midday();
    // The same calendar that midday() used, so the day boundaries here agree with the hour chosen
    // there.
    const auto calendar = vidar::Calendar::current();
    struct Row {
        Date ts;
        Freshness freshness;
        double alpha;
        double fontSize;
    };
    // The pair 899 and 900 pins the quarter-hour limit: 899 seconds old is still just now, 900 is
    // already today. A time 300 seconds ahead of now counts as just now too, instead of falling
    // into no section.
    const Row rows[] = {
        { now + 300, Freshness::justNow, 1.0, 11 },
        { now - 899, Freshness::justNow, 1.0, 11 },
        { now - 900, Freshness::today, 0.88, 11 },
        { *calendar.addingDays(-1, now), Freshness::yesterday, 0.72, 10 },
        { *calendar.addingDays(-2, now), Freshness::earlier, 0.58, 10 },
        // Out of order, a fresh entry opens its section a second time.
        { now - 10, Freshness::justNow, 1.0, 11 },
    };
    std::vector<HistoryEntry> entries;
    for (const auto& row : rows)
        entries.push_back(entry(Kind::reaction("🔥"), row.ts));
    fill({}, entries, {}, now);
    // Six rows give five titles. The first two share a section, and the last opens one again
    // because a title follows from a change against the row before, not from grouping the whole
    // list.
    EXPECT_EQ(panel->sectionTitles(),
        (std::vector<std::string> { "только что", "сегодня", "вчера", "раньше", "только что" }));
    ASSERT_EQ(panel->rows().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        // Rows fade in steps as they age, and the text drops from 11 to 10 points from yesterday
        // on. Rows are matched with the table by position, which works because the panel does not
        // sort.
        EXPECT_DOUBLE_EQ(panel->rows()[i]->alpha(), rows[i].alpha);
        EXPECT_EQ(panel->rows()[i]->label()->attributedText().runs[0].font->size, rows[i].fontSize);
    }
}

TEST_F(HistoryPanelViewTest, HighlightedRowsCarryTheWarmBar)
{
    const auto fresh = entry(Kind::reaction("🔥"));
    const auto seen = entry(Kind::bubble("ау"));
    // Highlighting goes by id, so the set names the first entry and the second, of the same age
    // and friend, must stay plain.
    fill({}, { fresh, seen }, { fresh.id });
    ASSERT_EQ(panel->rows().size(), 2u);
    EXPECT_TRUE(panel->rows()[0]->isHighlighted());
    EXPECT_FALSE(panel->rows()[1]->isHighlighted());
    // Finds the bar by its layer name, so other sublayers of the row may change freely. A row
    // without a bar yields an empty rectangle, which the second check below relies on.
    auto bar = [](const HistoryRowView& row) {
        for (const auto& layer : row.layer()->sublayers()) {
            if (layer->name() == "history.highlight")
                return layer->frame();
        }
        return kit::Rect {};
    };
    // Centred in a 28-point row: 7 points below, 14 of bar, 7 above.
    EXPECT_EQ(bar(*panel->rows()[0]), (kit::Rect { 3, 7, 3, 14 }));
    EXPECT_EQ(bar(*panel->rows()[1]), (kit::Rect {}));
}

// The line is built as attributed text with the name in the first run and everything from the
// separator on in the second, so the two can differ in weight and colour.
TEST(HistoryRowLine, TellsEachKindInTwoRuns)
{
    struct Case {
        const char* name;
        HistoryEntry entry;
        std::string head;
        std::string tail;
    };
    // Several cases pin a choice in the wording. A room of 75 minutes reads as 1 hour 15 minutes,
    // and without a length that part is left out. A status text that already begins with its emoji
    // does not get it twice. A reward puts a fixed word where the name would be, and an empty name
    // falls back to a general word for a friend.
    const Case cases[] = {
        { "gesture", entry(Kind::gesture("👋", "привет")), "Аня", " · 👋 привет" },
        { "bubble", entry(Kind::bubble("как дела?")), "Аня", " · «как дела?»" },
        { "reaction", entry(Kind::reaction("🔥")), "Аня", " · 🔥" },
        { "appeared", entry(Kind::appeared()), "Аня", " · появился" },
        { "together", entry(Kind::together(2, "Боря", "учитесь")), "Аня и Боря", " · учитесь" },
        { "together without an activity", entry(Kind::together(2, "Боря")), "Аня и Боря", " · вместе" },
        { "room", entry(Kind::room("вечерний lo-fi", { 1, 2 }, { "Аня", "Боря" }, 75)), "Аня и Боря",
            " · вечерний lo-fi · 1 ч 15 мин" },
        { "open room without a topic", entry(Kind::room(std::nullopt, { 1 }, { "Аня" })), "Аня",
            " · вместе" },
        { "invitation", entry(Kind::togetherInvite("кофе")), "Аня", " · зовёт вместе · кофе" },
        { "friend request", entry(Kind::friendRequest("@anya")), "Аня", " · просится в друзья" },
        { "knock", entry(Kind::roomKnock()), "Аня", " · просится в комнату" },
        { "knock with a topic", entry(Kind::roomKnock("вечер")), "Аня", " · просится в комнату · вечер" },
        { "status", entry(Kind::statusChanged("☕️", "пьёт кофе")), "Аня",
            " · ☕️ пьёт кофе" },
        { "status that starts with its emoji",
            entry(Kind::statusChanged("☕️", "☕️ пьёт кофе")), "Аня",
            " · ☕️ пьёт кофе" },
        { "joined by link", entry(Kind::friendJoined("@anya", true)), "Аня", " · пришёл по твоей ссылке" },
        { "joined", entry(Kind::friendJoined("@anya", false)), "Аня", " · теперь в твоём круге" },
        { "reward", entry(Kind::rewardUnlocked("Coffee Break")), "открылось", " · Coffee Break" },
        { "no name", entry(Kind::appeared(), Date {}, ""), "друг", " · появился" },
        // Peer text is text, never markup.
        { "markup stays text", entry(Kind::bubble("<b>жирно</b> & ок"), Date {}, "<i>Аня</i>"), "<i>Аня</i>",
            " · «<b>жирно</b> & ок»" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = HistoryRowView::line(c.entry, 11);
        // Both runs are indexed below, so a wrong count has to end the test here.
        ASSERT_EQ(line.runs.size(), 2u);
        EXPECT_EQ(line.runs[0].text, c.head);
        EXPECT_EQ(line.runs[1].text, c.tail);
        // The size passed to line() reaches both runs; only weight and colour set the name apart
        // from the rest.
        EXPECT_EQ(line.runs[0].font, kit::Font::rounded(11, kit::FontWeight::semibold));
        EXPECT_EQ(line.runs[0].color, kit::Color::white(0.95));
        EXPECT_EQ(line.runs[1].font, kit::Font::rounded(11, kit::FontWeight::regular));
        EXPECT_EQ(line.runs[1].color, kit::Color::white(0.72));
    }
}

TEST(HistoryRowLine, TheOwnersOwnEntriesSpeakToThemInTheWarmColour)
{
    const kit::Color warm = kit::Color::fromRGB255(255, 179, 122, 0.95);
    // The date, name and index are spelled out only to reach the last argument, which marks the
    // entry as the owner's own. The first run still names the friend, and the owner appears as a
    // prefix in the second.
    const auto gesture
        = HistoryRowView::line(entry(Kind::gesture("👋", "привет"), Date {}, "Аня", 1, true), 11);
    EXPECT_EQ(gesture.runs[0].text, "Аня");
    EXPECT_EQ(gesture.runs[1].text, " · ты: 👋 привет");
    EXPECT_EQ(gesture.runs[1].color, warm);
    // A pair of the owner's is "ты и …", without "ты:", but warm.
    const auto pair = HistoryRowView::line(entry(Kind::together(1, "Аня"), Date {}, "Аня", 1, true), 10);
    EXPECT_EQ(pair.runs[0].text, "ты и Аня");
    EXPECT_EQ(pair.runs[1].text, " · вместе");
    EXPECT_EQ(pair.runs[1].color, warm);
    EXPECT_EQ(pair.runs[1].font, kit::Font::rounded(10, kit::FontWeight::regular));
    // A room of the owner's gets no prefix either, and a length under an hour is told in minutes
    // alone.
    const auto room
        = HistoryRowView::line(entry(Kind::room("код", { 1 }, { "Аня" }, 30), Date {}, "Аня", 1, true), 11);
    EXPECT_EQ(room.runs[1].text, " · код · 30 мин");
}

TEST(HistoryRowView, ALongRoomNamesFewerPeopleUntilItFits)
{
    // Four long names, chosen so that the full title cannot fit in a row of 290 points.
    const std::vector<std::string> names { "Александра", "Константин", "Валентина", "Виктория" };
    const auto room = entry(Kind::room("вечерний lo-fi", { 1, 2, 3, 4 }, names, 75));
    auto row = HistoryRowView::create(room, Freshness::justNow, 290, false, std::nullopt, nullptr);
    const auto& shown = row->label()->attributedText();
    // The label's width is what the row leaves for text beside three heads: the entry's friend and
    // the room's first two members.
    const double available = row->label()->frame().width();
    // Three heads of 22 points, each 14 further along, take 50. With 10 before and 7 after them
    // the text starts at 67, and 12 points at the right edge leave 290 - 67 - 12 = 211.
    EXPECT_DOUBLE_EQ(available, 290 - (10 + 2 * 14 + 22 + 7) - 12);
    const kit::TextStyle style { .font = kit::Font::rounded(11) };
    int64_t kept = 0;
    // Recovers how many names the row kept by building each shortened line and comparing it with
    // the one shown. The search stops at three of the four names, so an unshortened title leaves
    // kept at 0 and fails the assertion that follows.
    for (int64_t k = 1; k < 4; ++k) {
        if (HistoryRowView::line(room, 11, k) == shown)
            kept = k;
    }
    ASSERT_GT(kept, 0) << "the full title is too wide for the row and must be shortened";
    EXPECT_NE(shown.runs[0].text.find(" и ещё "), std::string::npos);
    // The most names that fit: one more would not.
    EXPECT_TRUE(kept == 1 || kit::measureAttributedText(shown, style).width <= available);
    // With three names kept, this measures the line with all four, so the check holds for every
    // value the search can find.
    EXPECT_GT(kit::measureAttributedText(HistoryRowView::line(room, 11, kept + 1), style).width, available);

    // One name, however long, is never shortened.
    const std::string longName = "Александра-Константина Валентиновна Виктория-Мария";
    // There is nobody to fold into a count here, so the row must leave the name whole even if it
    // is wider than the label.
    auto alone = HistoryRowView::create(entry(Kind::room("вечерний lo-fi", { 1 }, { longName }, 75)),
        Freshness::justNow, 290, false, std::nullopt, nullptr);
    EXPECT_EQ(alone->label()->attributedText().runs[0].text, longName);
}

TEST(HistoryRowView, HeadsStackFromTheEntrysFriendWithItsOwnTokenOnTop)
{
    const kit::Image own(44, 44);
    const kit::Image other(44, 44);
    std::vector<int64_t> asked;
    // Records the order of the requests and has an image for index 3 alone, so one call covers a
    // head that was found and one that was not.
    auto provider = [&](int64_t index) -> std::optional<kit::Image> {
        asked.push_back(index);
        return index == 3 ? std::optional<kit::Image>(other) : std::nullopt;
    };
    // Index 1 takes the image passed in, 3 gets one from the provider, and 4 is left without. The
    // width is 22 + 2 * 14 = 50, as each further head shows 14 points beyond the one before.
    auto heads = HistoryRowView::headTokenView({ 1, 3, 4 }, own, provider);
    EXPECT_EQ(heads->frame().size, (kit::Size { 50, 22 }));
    const auto& layers = heads->layer()->sublayers();
    ASSERT_EQ(layers.size(), 3u);
    // Added last to first: the first head is drawn last, on top, at full opacity.
    EXPECT_EQ(layers[2]->position(), (kit::Point { 0, 0 }));
    EXPECT_EQ(layers[2]->opacity(), 1);
    EXPECT_TRUE(layers[2]->contents());
    EXPECT_EQ(layers[1]->position(), (kit::Point { 14, 0 }));
    EXPECT_EQ(layers[1]->opacity(), 0.85);
    EXPECT_TRUE(layers[1]->contents());
    // A head with no image keeps its place as a faint filled shape, so the spacing does not depend
    // on which images exist.
    EXPECT_EQ(layers[0]->position(), (kit::Point { 28, 0 }));
    EXPECT_FALSE(layers[0]->contents());
    EXPECT_EQ(layers[0]->backgroundColor(), kit::Color::white(0.12));
    // Index 1 is missing because its image was supplied, and 4 comes before 3 because the heads
    // are built from the back.
    EXPECT_EQ(asked, (std::vector<int64_t> { 4, 3 }));

    // Without its own token the first head asks the provider too; with no index at all one empty head.
    asked.clear();
    HistoryRowView::headTokenView({ 1 }, std::nullopt, provider);
    EXPECT_EQ(asked, (std::vector<int64_t> { 1 }));
    EXPECT_EQ(
        HistoryRowView::headTokenView({}, std::nullopt, provider)->frame().size, (kit::Size { 22, 22 }));
}

TEST(HistoryActionableRow, OffersTheAnswersOfItsKind)
{
    struct Case {
        const char* name;
        HistoryEntry entry;
        std::string text;
        HistoryActionableRow::ButtonTitles titles;
    };
    const HistoryActionableRow::ButtonTitles accept { "принять", "отклонить" };
    // Only a knock changes the button titles; the other kinds share the accept pair, including a
    // reaction, which shows nothing but the name. The text is a single plain string here, so a
    // reward reads with a colon instead of the separator used in the ordinary rows.
    const Case cases[] = {
        { "invitation", entry(Kind::togetherInvite("кофе")), "Аня · зовёт вместе · кофе", accept },
        { "friend request", entry(Kind::friendRequest("@anya")), "Аня · просится в друзья", accept },
        { "knock", entry(Kind::roomKnock()), "Аня · просится в комнату", { "впустить", "не пускать" } },
        { "knock with a topic", entry(Kind::roomKnock("вечер")), "Аня · просится в комнату · вечер",
            { "впустить", "не пускать" } },
        { "joined by link", entry(Kind::friendJoined("@anya", true)), "Аня · пришёл по твоей ссылке",
            accept },
        { "joined", entry(Kind::friendJoined("@anya", false)), "Аня · теперь в твоём круге", accept },
        { "reward", entry(Kind::rewardUnlocked("Coffee Break")), "открылось: Coffee Break", accept },
        { "anything else", entry(Kind::reaction("🔥")), "Аня", accept },
        { "no name", entry(Kind::friendRequest("@x"), Date {}, ""), "друг · просится в друзья", accept },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HistoryActionableRow::text(c.entry), c.text);
        auto row = HistoryActionableRow::create(c.entry, 290, std::nullopt);
        EXPECT_EQ(row->buttonTitles(), c.titles);
        EXPECT_EQ(row->frame().size, (kit::Size { 290, 56 }));
        // The pills split the row evenly: 12 + 129 + 8 + 129 + 12 = 290.
        EXPECT_EQ(row->acceptRect(), (kit::Rect { 12, 6, 129, 24 }));
        EXPECT_EQ(row->declineRect(), (kit::Rect { 149, 6, 129, 24 }));
    }
}

TEST_F(HistoryPanelViewTest, PillsAnswerWithinThreePoints)
{
    const auto request = entry(Kind::friendRequest("@anya"));
    std::vector<std::string> fired;
    panel->onAcceptActionable = [&](const HistoryEntry& e) { fired.push_back("accept " + e.name); };
    panel->onDeclineActionable = [&](const HistoryEntry& e) { fired.push_back("decline " + e.name); };
    fill({ request }, {});
    panel->show({ 40, 40 });
    run(0.5);
    ASSERT_EQ(panel->actionableRows().size(), 1u);
    // The reference stays good because the panel is not filled again in this test and so keeps its
    // row.
    const auto& row = *panel->actionableRows()[0];
    const kit::Rect accept = row.acceptRect();
    const kit::Rect decline = row.declineRect();
    struct Case {
        const char* name;
        kit::Point point;
        std::vector<std::string> fired;
    };
    // Each pill reaches 3 points past its edge. The accept pill ends at x 141 and the decline pill
    // starts at 149, so their reaches end at 144 and 146, and a click at 145 belongs to neither.
    // Below the pill, y 4 still counts and y 2 does not.
    const Case cases[] = {
        { "accept", accept.center(), { "accept Аня" } },
        { "2 points under the accept pill", { accept.midX(), accept.minY() - 2 }, { "accept Аня" } },
        { "4 points under the accept pill", { accept.midX(), accept.minY() - 4 }, {} },
        { "the middle of the gap", { accept.maxX() + 4, accept.midY() }, {} },
        { "decline", decline.center(), { "decline Аня" } },
        { "2 points right of the decline pill", { decline.maxX() + 2, decline.midY() }, { "decline Аня" } },
        { "the line above", { 100, 37 }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fired.clear();
        const kit::Point point = inWindow(row, c.point);
        // The row claims the pointer at all of these points, also where no pill answers, so a near
        // miss ends in the row and fires nothing.
        EXPECT_EQ(panel->interactiveView(panel->convertPointFromView(point, nullptr)), &row);
        host->click(point);
        EXPECT_EQ(fired, c.fired);
    }
}

TEST_F(HistoryPanelViewTest, ARowAndTheCloseButtonReportTheirClicks)
{
    const auto reaction = entry(Kind::reaction("🔥"));
    std::vector<std::string> fired;
    panel->onPickEntry
        = [&](const HistoryEntry& e) { fired.push_back("pick " + core::uppercaseString(e.id)); };
    panel->onClose = [&] { fired.push_back("close"); };
    fill({}, { reaction });
    panel->show({ 40, 40 });
    run(0.5);
    // Copies the shared pointer, which keeps the row alive after the panel has gone at the end of
    // the test.
    auto row = panel->rows().at(0);
    const kit::Point point = centreOf(*row);
    EXPECT_EQ(panel->interactiveView(panel->convertPointFromView(point, nullptr)), row.get());
    host->mouseDown(point);
    // The tint appears on the press, before any callback. After the release it returns to fully
    // transparent, which the test reads after running the clock for a moment.
    EXPECT_EQ(row->layer()->backgroundColor(), kit::Color::white(0.08));
    host->mouseUp(point);
    run(0.2);
    EXPECT_EQ(row->layer()->backgroundColor(), kit::Color::white(0));
    click(*panel->closeButton());
    EXPECT_EQ(fired, (std::vector<std::string> { "pick " + core::uppercaseString(reaction.id), "close" }));
    // Elsewhere the list takes the pointer, so that it scrolls.
    EXPECT_EQ(panel->interactiveView({ 150, 20 }), panel->scroll().get());

    // A row outliving its panel does nothing.
    fired.clear();
    // The panel is held by the view tree and by the fixture, so both have to let go before the
    // row's handler is called on its own.
    panel->removeFromSuperview();
    panel.reset();
    row->onTap();
    EXPECT_TRUE(fired.empty());
}

TEST_F(HistoryPanelViewTest, ShowingAgainMovesWithoutASecondReveal)
{
    fill({}, {});
    panel->show({ 10, 20 });
    EXPECT_TRUE(panel->isShown());
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->alpha(), 1);
    EXPECT_TRUE(panel->layer()->animation("reveal"));
    EXPECT_TRUE(panel->layer()->animation("fade"));
    // Long enough for the reveal to end and be removed, so an animation found after the second
    // show could only have been started by it.
    run(1.5);
    EXPECT_FALSE(panel->layer()->animation("reveal"));
    panel->show({ 30, 40 });
    EXPECT_EQ(panel->frame().origin, (kit::Point { 30, 40 }));
    EXPECT_FALSE(panel->layer()->animation("reveal"));

    panel->hide();
    // The state flips at once, while alpha and the hidden flag are read after the fade has had
    // time to run.
    EXPECT_FALSE(panel->isShown());
    run(0.3);
    EXPECT_EQ(panel->alpha(), 0);
    EXPECT_TRUE(panel->isHidden());
}

} // namespace
