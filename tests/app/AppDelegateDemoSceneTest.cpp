#include "AppDelegateFixture.h"

namespace app_delegate_test {

using vidar::HistoryEntry;
using vidar::ShelfSceneView;

// The demo scenes, staged by SIGUSR2 in a run with a snapshot directory.
class DemoSceneTest : public AppDelegateTest {
protected:
    // A fresh run each time: nothing of an earlier scene is on disk.
    void launchDemo(Environment extra = {})
    {
        std::filesystem::remove_all(dir / "state");
        extra["VIDAR_SNAP"] = (dir / "snaps").string();
        launch(std::move(extra));
        time.queue.drain();
    }

    // VIDAR_DEMO as the process holds it when the signal arrives; none unsets it.
    void signal(const std::optional<std::string>& key)
    {
        if (key)
            platform.env["VIDAR_DEMO"] = *key;
        else
            platform.env.erase("VIDAR_DEMO");
        ASSERT_EQ(platform.signalEvents.send(SIGUSR2), 1);
        time.queue.drain();
    }

    const ShelfSceneView& scene() const { return *delegate->scene(); }

    size_t entriesWhere(const std::function<bool(const HistoryEntry&)>& match) const
    {
        return static_cast<size_t>(std::ranges::count_if(scene().history()->entries(), match));
    }

    bool heartOn(int64_t card) const
    {
        return entriesWhere([card](const HistoryEntry& entry) {
            return entry.friendIndex == card && !entry.mine
                && entry.kind == HistoryEntry::Kind::reaction("❤️");
        }) > 0;
    }

    bool chatLine(int64_t card, const std::string& text, bool mine) const
    {
        const auto note = scene().cardNotes().find(card);
        if (note == scene().cardNotes().end())
            return false;
        const auto* chat = std::get_if<ShelfSceneView::CardNote::Chat>(&note->second.value);
        return chat && std::ranges::any_of(chat->messages, [&](const ShelfSceneView::CardMessage& message) {
            return message.text == text && message.mine == mine;
        });
    }

    bool shown(const std::vector<int64_t>& members) const { return scene().together()->members() == members; }
    // A friends' session of a and b written to the history.
    bool sessionLogged(int64_t a, int64_t b) const
    {
        return entriesWhere([a, b](const HistoryEntry& e) {
            const auto* together = std::get_if<HistoryEntry::Kind::Together>(&e.kind.value());
            return together && e.friendIndex == a && together->partner == b;
        }) == 1;
    }

    std::string date() const { return core::CallRecord::number(platform.date.sinceReferenceDate); }
};

TEST_F(DemoSceneTest, WithoutAKnownSceneAHeartArrivesOnTheFirstCard)
{
    struct Case {
        const char* name;
        std::optional<std::string> demo;
    };
    const Case cases[] = {
        { "unset", std::nullopt },
        { "empty", "" },
        { "a key in capitals", "PING7" },
        { "no key at all", "fireworks" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launchDemo();
        signal(c.demo);
        EXPECT_TRUE(heartOn(0));
        EXPECT_EQ(entriesWhere([](const HistoryEntry&) { return true; }), 1u);
        delegate.reset();
    }
}

TEST_F(DemoSceneTest, EachSignalReadsTheSceneAfreshAndPausesThePointerForGood)
{
    launchDemo();
    EXPECT_FALSE(delegate->clickThrough()->isPaused());
    signal(std::nullopt);
    EXPECT_TRUE(heartOn(0));
    EXPECT_TRUE(delegate->clickThrough()->isPaused());

    // The variable changed after the launch: the next signal stages the new scene.
    signal("settle");
    EXPECT_TRUE(heartOn(2));
    EXPECT_TRUE(delegate->clickThrough()->isPaused());
    // Mock mode: no warning.
    EXPECT_FALSE(
        std::ranges::any_of(platform.logLines, [](const auto& l) { return l.starts_with("[demo]"); }));
}

TEST_F(DemoSceneTest, Ping7PutsTheIthGestureOnCardIModFiveAfterItsDelay)
{
    launchDemo();
    signal("ping7");
    const std::vector<std::pair<std::string, std::string>> expected {
        { "wave", "[ping7] wave 👋 → карточка 0" },
        { "hiFive", "[ping7] hiFive 🖐 → карточка 1" },
        { "peace", "[ping7] peace ✌️ → карточка 2" },
        { "knock", "[ping7] knock 👊 → карточка 3" },
        { "salute", "[ping7] salute 🫡 → карточка 4" },
        { "fistBump", "[ping7] fistBump 🤜 → карточка 0" },
        { "peek", "[ping7] peek 👀 → карточка 1" },
    };
    double elapsed = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].second);
        const auto& [raw, line] = expected[i];
        const auto card = static_cast<int64_t>(i % 5);
        auto arrived = [&] {
            return entriesWhere([&](const HistoryEntry& entry) {
                return entry.friendIndex == card && entry.gestureRaw == raw && !entry.mine;
            }) == 1;
        };
        const double due = 2.4 * static_cast<double>(i);
        if (due > 0) {
            time.advance(due - 0.05 - elapsed);
            EXPECT_FALSE(logged(line));
            EXPECT_FALSE(arrived());
            // Just past the due time: the clock's sums need not land on it exactly.
            time.advance(0.06);
            elapsed = due + 0.01;
        }
        EXPECT_TRUE(logged(line));
        EXPECT_TRUE(arrived());
    }
    EXPECT_EQ(
        std::ranges::count_if(platform.logLines, [](const auto& l) { return l.starts_with("[ping7] "); }), 7);
}

TEST_F(DemoSceneTest, ScenesStageTheirStepsOnTheRightCardsAtTheRightTimes)
{
    struct Case {
        const char* key;
        // When the last step is due, from the signal.
        double delay;
        std::function<bool()> staged;
    };
    const auto nowKey = [this](int64_t card) -> std::string {
        const auto status = scene().slots()[static_cast<size_t>(card)].nowStatus;
        return status ? status->activity.key : "";
    };
    const Case cases[] = {
        { "scenes", 0,
            [&] {
                return nowKey(0) == "running" && nowKey(1) == "working" && nowKey(2) == "eating"
                    && nowKey(3) == "on_fire" && nowKey(4) == "just_vibing"
                    && !scene().slots()[0].nowStatus->availability
                    && scene().slots()[4].nowStatusAt == platform.date
                    && logged("[scenes] пять сценок на полке");
            } },
        { "bubble", 2, [&] { return chatLine(0, "Кофе?", false) && chatLine(0, "2 мин 🙂", true); } },
        { "minichat", 4.8, [&] { return chatLine(0, "Кофе?", false) && chatLine(0, "бегу", false); } },
        { "inbox", 0.4,
            [&] {
                return heartOn(1) && entriesWhere([](const HistoryEntry& e) {
                    return e.friendIndex == 2 && e.kind == HistoryEntry::Kind::togetherInvite("кофе");
                }) && entriesWhere([](const HistoryEntry& e) {
                    return e.friendIndex == 3 && e.gestureRaw == "salute";
                }) && !scene().incomingInvites().empty()
                    && scene().panels().historyPanel->isShown();
            } },
        { "history", 0,
            [&] {
                return entriesWhere([&](const HistoryEntry& e) {
                    return e.ts < platform.date
                        && e.name == delegate->mockLife()->director().snapshots()[0].name;
                }) >= 2
                    && scene().history()->entries().size() == 8 && scene().panels().historyPanel->isShown();
            } },
        { "lanes", 0,
            [&] {
                const auto sent = scene().sentPending().find(1);
                return sent != scene().sentPending().end() && sent->second.size() == 2 && heartOn(1)
                    && entriesWhere([](const HistoryEntry& e) {
                           return e.friendIndex == 1 && !e.mine
                               && e.kind == HistoryEntry::Kind::reaction("🔥");
                       });
            } },
        { "senthang", 0,
            [&] {
                return chatLine(2, "идёшь?", true) && scene().people()->pendingInvite()
                    && scene().people()->pendingInvite()->friendIndex == 3
                    && scene().cards()[2]->noteHovered();
            } },
        { "compactpair", 0.6,
            [&] {
                return scene().isCompact() && shown({ 0, 1 })
                    && scene().togetherSession().startedAt == platform.date;
            } },
        { "together", 2,
            [&] {
                return scene().panels().togetherHub->isShown()
                    && scene().panels().togetherHub->tab() == vidar::TogetherHubView::Tab::together
                    && shown({ 5, 0 }) && scene().togetherSession().startedAt == platform.date;
            } },
        { "together2", 0,
            [&] {
                return shown({ 0, 1 }) && scene().togetherSession().activityLabel == "слушают lo-fi";
            } },
        { "chain", 5,
            [&] {
                return sessionLogged(0, 1) && sessionLogged(3, 4) && sessionLogged(0, 4) && shown({ 0, 4 });
            } },
        { "pairslide", 0.8, [&] { return scene().hoveredIndex() == 2; } },
        { "compactpeek", 0.6, [&] { return scene().isCompact() && scene().peekIndex() == 0; } },
        { "friending", 1.4,
            [&] {
                return scene().panels().togetherHub->isShown() && scene().incomingInvites().size() == 1
                    && scene().panels().togetherHub->incoming().size() == 1
                    && delegate->mockLife()->pendingCandidate()
                    && delegate->mockLife()->pendingCandidate()->handle == "@sam";
            } },
        // The headless window is not on screen: the wave waits for the owner to see the room.
        { "room", 5.0,
            [&] {
                const std::vector<vidar::RoomGestureQueue::Entry> waiting { { 1, vidar::PingGesture::wave } };
                return scene().people()->ownerRoom()
                    && scene().people()->ownerRoom()->topic == "вечерний lo-fi"
                    && scene().together()->members() == std::vector<int64_t> { 5, 0, 1, 2 }
                && (scene().isRoomInView() ? scene().incomingChips().contains(1)
                                           : scene().awaitedRoomGestures() == waiting);
            } },
        { "roominvite", 2,
            [&] {
                return scene().together()->members() == std::vector<int64_t> { 5, 0 }
                && scene().panels().togetherPick->isShown() && scene().panels().togetherPick->addMode();
            } },
        { "ladder", 0, [&] { return scene().waitingName() == "Алекс"; } },
        { "friendsearch", 0,
            [&] {
                using State = vidar::AddPill::State;
                std::vector<State> states;
                for (const auto& row : scene().panels().friendSearch->rows())
                    states.push_back(row->state());
                return scene().panels().friendSearch->isShown()
                    && states
                    == std::vector<State> { State::addable, State::pendingOut, State::pendingIn,
                           State::added };
            } },
        { "invite", 0,
            [&] {
                return scene().panels().invitePanel->isShown() && scene().panels().invitePanel->invite()
                    && scene().panels().invitePanel->scopeHint()->text()
                    == "полка занята — друг попадёт в список";
            } },
        { "invitejoin", 0,
            [&] {
                return scene().panels().inviteJoin->isShown()
                    && scene().panels().inviteJoin->title()->text() == "Мира зовёт тебя к себе на стол";
            } },
        { "availcompact", 0,
            [&] {
                const auto card3 = scene().slots()[3].nowStatus;
                return card3 && card3->availability && card3->availability->key == "afk"
                    && scene().isCompact() && logged("[avail] карточка 3: afk → холодный: его нет");
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        launchDemo();
        signal(c.key);
        if (c.delay > 0) {
            time.advance(c.delay - 0.05);
            EXPECT_FALSE(c.staged());
            time.advance(0.06);
        }
        EXPECT_TRUE(c.staged());
        // A known scene is not the default heart.
        EXPECT_FALSE(heartOn(0));
        delegate.reset();
        platform.logLines.clear();
    }
}

TEST_F(DemoSceneTest, ThePanelScenesFitTheirPanelsIntoTheWindow)
{
    struct Case {
        const char* key;
        std::function<const kit::View&()> panel;
    };
    const Case cases[] = {
        { "composer", [&]() -> const kit::View& { return *scene().composer(); } },
        { "msgpanel", [&]() -> const kit::View& { return *scene().composer(); } },
        { "pingpanel", [&]() -> const kit::View& { return *scene().panels().pingStrip; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        launchDemo();
        signal(c.key);
        const kit::View& panel = c.panel();
        ASSERT_FALSE(panel.isHidden());
        // Where the panel stands in the window: every point of it is inside, as after a click.
        const kit::Rect inWindow = panel.convertRectToView(panel.bounds(), nullptr);
        const kit::Rect window { {}, platform.panel->window().frame().size };
        EXPECT_TRUE(window.contains(inWindow)) << inWindow.minY() << " .. " << inWindow.maxY();
        delegate.reset();
    }
}

TEST_F(DemoSceneTest, EveryKeyIsASceneOfItsOwnEvenOnASmallShelf)
{
    // Scenes address cards up to 4 whatever the shelf's size; the shelf ignores cards it does not have.
    const char* keys[] = { "ping7", "scenes", "bubble", "minichat", "composer", "history", "inbox", "traces",
        "lanes", "senthang", "compactinbox", "settle", "compactpair", "together", "together2", "pairhover",
        "studiohover", "pairslide", "chain", "profile", "friends", "onboarding", "compact", "compactpeek",
        "settings", "now", "studio", "about", "me", "friending", "friendsearch", "invite", "invitejoin",
        "ownertogether", "togetherinvite", "reqtogether", "accepttogether", "leavetogether", "appeared",
        "glowedge", "hover", "pingpanel", "msgpanel", "togetherpick", "room", "roomchat", "roominvite",
        "roomhistory", "avail", "availcompact", "ladder", "reprise" };
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        launchDemo({ { "VIDAR_CARDS", "2" } });
        signal(key);
        time.advance(16);
        EXPECT_FALSE(heartOn(0));
        delegate.reset();
    }
}

TEST_F(DemoSceneTest, TheAvailabilityDemoDressesEveryCardAndTheOwner)
{
    launchDemo();
    signal("avail");
    const std::vector<std::pair<std::string, std::string>> rows {
        { "available", "[avail] карточка 0: available → зелёный: стучись" },
        { "busy", "[avail] карточка 1: busy → жёлтый: ответит не сразу" },
        { "do_not_disturb", "[avail] карточка 2: do_not_disturb → янтарь: входящие заглушены" },
        { "afk", "[avail] карточка 3: afk → холодный: его нет" },
        { "ghost_mode", "[avail] карточка 4: ghost_mode → ничего: невидимка невидим" },
    };
    for (size_t card = 0; card < rows.size(); ++card) {
        SCOPED_TRACE(rows[card].second);
        const auto status = scene().slots()[card].nowStatus;
        ASSERT_TRUE(status);
        EXPECT_EQ(status->activity.key, "working");
        ASSERT_TRUE(status->availability);
        EXPECT_EQ(status->availability->key, rows[card].first);
        EXPECT_TRUE(logged(rows[card].second));
    }
    const auto& owner = scene().ownerNowStatus();
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->activity.key, "deep_work");
    ASSERT_TRUE(owner->availability);
    EXPECT_EQ(owner->availability->key, "replying_fast");
}

TEST_F(DemoSceneTest, InTheLiveModeAWarningLineComesFirst)
{
    launchDemo({ { "VIDAR_BACKEND", "live" } });
    const auto sawCanary = [&] {
        return std::ranges::any_of(
            platform.logLines, [](const auto& l) { return l.starts_with("[live] canary"); });
    };
    const bool canaryBefore = sawCanary();
    platform.logLines.clear();
    signal("ladder");
    ASSERT_FALSE(platform.logLines.empty());
    EXPECT_TRUE(platform.logLines.front().starts_with("[demo] "));
    EXPECT_EQ(
        std::ranges::count_if(platform.logLines, [](const auto& l) { return l.starts_with("[demo] "); }), 1);
    EXPECT_EQ(scene().waitingName(), "Алекс");
    // The live start goes on through the main queue and logs to this test's platform: it must get past
    // its first answer while the platform is still here.
    EXPECT_TRUE(canaryBefore || waitUntil(sawCanary));
}

TEST_F(DemoSceneTest, DelayedStepsAreSkippedOnceTheDelegateIsGone)
{
    launchDemo();
    signal("bubble");
    const auto kept = delegate->scene();
    EXPECT_TRUE(chatLine(0, "Кофе?", false));
    delegate.reset();
    time.advance(3);
    const auto note = kept->cardNotes().find(0);
    ASSERT_NE(note, kept->cardNotes().end());
    const auto& chat = std::get<ShelfSceneView::CardNote::Chat>(note->second.value);
    EXPECT_FALSE(std::ranges::any_of(chat.messages, [](const auto& message) { return message.mine; }));
}

} // namespace app_delegate_test
