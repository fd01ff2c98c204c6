#include "panels/UnreadPanelView.h"

#include "PanelStage.h"
#include "core/Uuid.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "panels/HistoryActionableRow.h"
#include "panels/UnreadGroupHeader.h"
#include "panels/UnreadRowView.h"
#include "rig/CloseGlyphButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace unread_panel_view_test {

using vidar::Date;
using vidar::HistoryEntry;
using vidar::UnreadGroupHeader;
using vidar::UnreadPanelView;
using vidar::UnreadRowView;
using Kind = vidar::HistoryEntry::Kind;

const Date kNow { 800'000'000 };

HistoryEntry entry(Kind kind, std::string name = "Аня", int64_t friendIndex = 7,
    std::optional<core::Uuid> user = std::nullopt, Date ts = kNow - 60)
{
    return HistoryEntry {
        .id = core::randomUuid(),
        .ts = ts,
        .friendIndex = friendIndex,
        .name = std::move(name),
        .kind = std::move(kind),
        .friendUserId = user,
    };
}

std::vector<HistoryEntry> reactions(int count, const std::string& name = "Аня", int64_t friendIndex = 7)
{
    std::vector<HistoryEntry> list;
    for (int i = 0; i < count; ++i)
        list.push_back(entry(Kind::reaction("🔥"), name, friendIndex, std::nullopt, kNow - 60.0 * (i + 1)));
    return list;
}

class UnreadPanelViewTest : public test::PanelStage {
protected:
    UnreadPanelViewTest() { mount(panel); }

    std::set<core::Uuid> fill(std::vector<HistoryEntry> actionable, std::vector<HistoryEntry> entries)
    {
        return panel->configure(std::move(actionable), std::move(entries), kNow, nullptr);
    }
    double height() const { return panel->frame().height(); }

    std::shared_ptr<UnreadPanelView> panel = UnreadPanelView::create();
};

TEST(UnreadPanelGroups, GroupByAccountThenSlotThenName)
{
    const auto user = core::randomUuid();
    const auto other = core::randomUuid();
    const std::vector<HistoryEntry> entries {
        entry(Kind::reaction("🔥"), "Аня", 6, user),
        entry(Kind::bubble("ау"), "Боря", 2),
        // The same account from another slot is the same person.
        entry(Kind::appeared(), "Аня", 9, user),
        entry(Kind::reaction("👍"), "", -1),
        entry(Kind::reaction("👍"), "Вера", -1),
        entry(Kind::gesture("👋", "привет"), "Борис", 2),
        entry(Kind::reaction("👍"), "Аня", 6, other),
        entry(Kind::reaction("😂"), "", -1),
    };
    const auto groups = UnreadPanelView::group(entries);
    struct Expected {
        std::string key;
        std::string name;
        std::vector<size_t> entries;
    };
    const Expected expected[] = {
        { core::uppercaseString(user), "Аня", { 0, 2 } },
        { "slot:2", "Боря", { 1, 5 } },
        { "name:", "друг", { 3, 7 } },
        { "name:Вера", "Вера", { 4 } },
        { core::uppercaseString(other), "Аня", { 6 } },
    };
    ASSERT_EQ(groups.size(), std::size(expected));
    for (size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(groups[i].key, expected[i].key);
        EXPECT_EQ(groups[i].name, expected[i].name);
        std::vector<HistoryEntry> want;
        for (size_t index : expected[i].entries)
            want.push_back(entries[index]);
        EXPECT_EQ(groups[i].entries, want);
    }
    EXPECT_TRUE(UnreadPanelView::group({}).empty());
}

TEST_F(UnreadPanelViewTest, NothingToShowIsTheSmallestPanel)
{
    EXPECT_EQ(panel->frame().size, (kit::Size { 300, 244 }));
    EXPECT_TRUE(fill({}, {}).empty());
    EXPECT_EQ(height(), 108);
    EXPECT_FALSE(panel->emptyLabel()->isHidden());
    EXPECT_EQ(panel->emptyLabel()->text(), "всё просмотрено");
    // The chrome follows the new height.
    EXPECT_EQ(panel->title()->text(), "пропущено");
    EXPECT_EQ(panel->title()->frame().origin, (kit::Point { 14, 108 - 24 }));
    EXPECT_EQ(panel->closeButton()->frame().origin, (kit::Point { 300 - 34, 108 - 31 }));
    EXPECT_EQ(panel->scroll()->frame(), (kit::Rect { 5, 7, 290, 108 - 41 }));
    EXPECT_NEAR(panel->emptyLabel()->frame().midY(), panel->scroll()->frame().midY(), 0.01);
}

TEST_F(UnreadPanelViewTest, TheHeightFollowsTheContentBetweenItsBounds)
{
    panel->setFrameOrigin({ 40, 50 });
    // One group of three: 2 + 30 + 3 × 22 + 6 = 104, and the chrome around it.
    fill({}, reactions(3));
    EXPECT_EQ(height(), 148);
    EXPECT_EQ(panel->frame().origin, (kit::Point { 40, 50 }));
    EXPECT_TRUE(panel->emptyLabel()->isHidden());
    // One answer row adds its heading and row: 20 + 58 + 6 instead of 2.
    fill({ entry(Kind::roomKnock()) }, reactions(3));
    EXPECT_EQ(height(), 148 + 82);
    fill({}, reactions(12));
    EXPECT_EQ(height(), 244);
    EXPECT_TRUE(panel->scroll()->canScroll());
    EXPECT_EQ(panel->frame().origin, (kit::Point { 40, 50 }));
}

TEST_F(UnreadPanelViewTest, ShowsAtMostSixtyPhraseRowsAndReportsOnlyThose)
{
    const auto many = reactions(70);
    const auto shown = fill({}, many);
    EXPECT_EQ(panel->headers().size(), 1u);
    ASSERT_EQ(panel->rows().size(), 60u);
    std::set<core::Uuid> first60;
    for (size_t i = 0; i < 60; ++i)
        first60.insert(many[i].id);
    EXPECT_EQ(shown, first60);

    // A second group after sixty rows is not even headed.
    auto more = reactions(60);
    auto boris = reactions(2, "Боря", 3);
    more.insert(more.end(), boris.begin(), boris.end());
    fill({}, more);
    EXPECT_EQ(panel->headers().size(), 1u);
    EXPECT_EQ(panel->rows().size(), 60u);
}

TEST_F(UnreadPanelViewTest, AnswersComeFirstAndAreNeverReportedShown)
{
    std::vector<HistoryEntry> answers;
    for (int i = 0; i < 8; ++i)
        answers.push_back(entry(Kind::friendRequest("@x")));
    const auto light = reactions(2);
    const auto shown = fill(answers, light);
    EXPECT_EQ(panel->actionableRows().size(), 6u);
    EXPECT_EQ(shown, (std::set<core::Uuid> { light[0].id, light[1].id }));
    EXPECT_EQ(panel->actionableRows()[0]->frame().minY(), 20);
    // The first header comes 6 points after the last answer row.
    EXPECT_EQ(panel->headers().front()->frame().minY(), 20 + 6 * 58 + 6);
}

TEST_F(UnreadPanelViewTest, HeadersTellTheNewestEntrysAge)
{
    auto group = reactions(3);
    group[0].ts = kNow - 5 * 60;
    group[2].ts = kNow - 3 * 3600;
    fill({}, group);
    const auto headers = panel->headers();
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0]->ageLabel()->text(), "5m");
    EXPECT_EQ(headers[0]->nameLabel()->text(), "Аня");
    // The name ends 6 points before the age.
    EXPECT_DOUBLE_EQ(headers[0]->nameLabel()->frame().maxX(), headers[0]->ageLabel()->frame().minX() - 6);
    EXPECT_EQ(headers[0]->frame().size, (kit::Size { 290, 30 }));
}

TEST(UnreadRowView, PhrasesLeaveTheNameToTheHeader)
{
    struct Case {
        const char* name;
        Kind kind;
        std::string phrase;
    };
    const Case cases[] = {
        { "gesture", Kind::gesture("👋", "привет"), "👋 привет" },
        { "bubble", Kind::bubble("как дела?"), "«как дела?»" },
        { "reaction", Kind::reaction("🔥"), "🔥" },
        { "appeared", Kind::appeared(), "появился" },
        { "together", Kind::together(2, "Боря", "учатся"), "с Боря · учатся" },
        { "together without an activity", Kind::together(2, "Боря"), "с Боря · вместе" },
        { "room", Kind::room("lo-fi", { 1, 2 }, { "Аня", "Боря" }, 30), "lo-fi · Аня, Боря" },
        { "room without a topic", Kind::room(std::nullopt, { 1 }, { "Аня" }), "вместе · Аня" },
        { "invitation", Kind::togetherInvite("кофе"), "зовёт вместе · кофе" },
        { "friend request", Kind::friendRequest("@anya"), "просится в друзья" },
        { "knock", Kind::roomKnock("вечер"), "просится в комнату · вечер" },
        { "status", Kind::statusChanged("☕️", "пьёт кофе"), "☕️ пьёт кофе" },
        { "status with its emoji", Kind::statusChanged("☕️", "☕️ пьёт кофе"),
            "☕️ пьёт кофе" },
        { "joined", Kind::friendJoined("@anya", false), "теперь в твоём круге" },
        { "joined by link", Kind::friendJoined("@anya", true), "пришёл по твоей ссылке" },
        { "reward", Kind::rewardUnlocked("Coffee Break"), "открылось: Coffee Break" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = entry(c.kind);
        EXPECT_EQ(UnreadRowView::phrase(e), c.phrase);
        e.mine = true;
        EXPECT_EQ(UnreadRowView::phrase(e), c.phrase);
    }
    // A changed status is the quieter row.
    EXPECT_EQ(UnreadRowView::create(entry(Kind::statusChanged("☕️", "кофе")), 290)->label()->textColor(),
        kit::Color::white(0.58));
    EXPECT_EQ(
        UnreadRowView::create(entry(Kind::reaction("🔥")), 290)->label()->textColor(), kit::Color::white(0.8));
}

TEST_F(UnreadPanelViewTest, ARebuildKeepsTheReadersPlace)
{
    fill({}, reactions(40));
    auto& scroll = *panel->scroll();
    scroll.scrollToPoint({ 0, 300 });
    ASSERT_EQ(scroll.documentVisibleRect().minY(), 300);
    // The same list again: the place stays.
    fill({}, reactions(41));
    EXPECT_EQ(scroll.documentVisibleRect().minY(), 300);
    // A shorter list: the place shrinks to the new end.
    fill({}, reactions(12));
    const double end = panel->doc()->frame().height() - scroll.frame().height();
    ASSERT_LT(end, 300);
    EXPECT_EQ(scroll.documentVisibleRect().minY(), end);
    // From the top it stays at the top.
    scroll.scrollToTop();
    fill({}, reactions(40));
    EXPECT_EQ(scroll.documentVisibleRect().minY(), 0);
}

TEST_F(UnreadPanelViewTest, ClicksReachTheirCallbacks)
{
    std::vector<std::string> fired;
    panel->onPick = [&](const HistoryEntry& e) { fired.push_back("pick " + UnreadRowView::phrase(e)); };
    panel->onAcceptActionable = [&](const HistoryEntry& e) { fired.push_back("accept " + e.name); };
    panel->onDeclineActionable = [&](const HistoryEntry& e) { fired.push_back("decline " + e.name); };
    panel->onClose = [&] { fired.push_back("close"); };
    auto group = reactions(2);
    group[0].kind = Kind::bubble("ау");
    fill({ entry(Kind::roomKnock(), "Дина") }, group);
    panel->show({ 30, 30 });
    run(0.5);
    auto at = [&](const kit::View& view) {
        const kit::Point point = centreOf(view);
        EXPECT_EQ(panel->interactiveView(panel->convertPointFromView(point, nullptr)), &view);
        return point;
    };
    auto header = panel->headers().at(0);
    host->click(at(*header));
    host->click(at(*panel->rows().at(1)));
    const auto& answer = *panel->actionableRows().at(0);
    host->click(inWindow(answer, answer.acceptRect().center()));
    host->click(inWindow(answer, answer.declineRect().center()));
    host->click(at(*panel->closeButton()));
    // The header picks the group's first (newest) entry.
    EXPECT_EQ(
        fired, (std::vector<std::string> { "pick «ау»", "pick 🔥", "accept Дина", "decline Дина", "close" }));
    EXPECT_EQ(answer.buttonTitles().accept, "впустить");
}

TEST_F(UnreadPanelViewTest, ShowAndHideAsTheHistoryPanelDoes)
{
    fill({}, reactions(1));
    panel->show({ 10, 10 });
    EXPECT_TRUE(panel->isShown());
    EXPECT_TRUE(panel->layer()->animation("reveal"));
    run(1.5);
    panel->show({ 20, 10 });
    EXPECT_FALSE(panel->layer()->animation("reveal"));
    EXPECT_EQ(panel->frame().origin, (kit::Point { 20, 10 }));
    panel->hide();
    EXPECT_FALSE(panel->isShown());
    run(0.3);
    EXPECT_EQ(panel->alpha(), 0);
}

} // namespace unread_panel_view_test
