/*
 * Looks up the value of VIDAR_DEMO in a table of named scenes and runs the matching function
 * against the shelf. playDemoScene() gets a DemoStage from demoStage() and passes it to the table
 * entry, which calls some operations at once and hands later ones to after(). A delayed step waits
 * on the main queue and receives a DemoStage built anew when it runs, so it sees the scene, the
 * mock and the clock as they are then. Later steps build on what earlier ones left, so their
 * delays set the order. Nothing here undoes a scene, so staging another adds to the state already
 * on the shelf.
 */
#include "app/AppDelegate.h"
#include "app/AppPlatform.h"
#include "cards/UnreadCardView.h"
#include "core/MainQueue.h"
#include "mock/MockLifeAdapter.h"
#include "model/HeadPresets.h"
#include "panels/OnboardingPanel.h"
#include "shelf/ClickThroughController.h"

#include <array>
#include <functional>
#include <string_view>

// The demo-scene director: SIGUSR2 (only with VIDAR_SNAP) stages the scene VIDAR_DEMO names by calling
// the shelf's ordinary operations, exactly as a driver or the owner would, so that a snapshot taken
// afterwards shows the real thing. Sample names, handles and lines are the harness's own.

namespace vidar {

// What a scene works with. Delays count from the moment a step is staged; a delayed step is skipped
// when the delegate is gone by then.
struct DemoStage {
    // Both references are borrowed and hold only while the current step runs. A delayed step must
    // use the DemoStage it is given and not capture this one.
    AppDelegate& app;
    ShelfSceneView& scene;
    // Absent in the live mode.
    MockLifeAdapter* mock;
    // Read when this object is built, so a step delayed by two seconds gets a time about two
    // seconds later than its scene did.
    Date now;
    core::LogSink log;
    // The step gets its DemoStage as an argument, so it can itself call after() and count from its
    // own moment.
    std::function<void(double seconds, std::function<void(DemoStage&)> step)> after;
};

namespace {

constexpr std::string_view kHeart = "❤️";
// The demo owner and the people the scenes invent.
constexpr std::string_view kOwnerName = "Ася";
// The handle includes its @ sign, as kSampleHandle does.
constexpr std::string_view kOwnerHandle = "@asya";
constexpr std::string_view kSampleHandle = "@mira";
constexpr std::string_view kSampleName = "Мира";
// A created invitation as the backend would hand it over.
constexpr std::string_view kSampleCode = "Mx7Kp2";
// Ends in the same characters as kSampleCode; the invite scene shows both together, so they have
// to change together.
constexpr std::string_view kSampleLink = "https://vidar.app/join/Mx7Kp2";
// Logged by playDemoScene() when m_liveLife is set. It does not stop the scene, which plays all
// the same.
constexpr std::string_view kLiveWarning
    = "[demo] живой режим: сцена идёт на настоящей полке — ответы владельца уйдут друзьям";

// The name a sample entry carries: the simulated friend's in the mock mode, else a neutral word.
std::string sampleName(const DemoStage& stage, int64_t friendIndex)
{
    // Index 0 gives the first snapshot's name. An index of -1, one past the last friend or a
    // missing mock falls through to the neutral word, so the caller needs no check of its own.
    if (stage.mock) {
        const auto& snapshots = stage.mock->director().snapshots();
        if (friendIndex >= 0 && static_cast<size_t>(friendIndex) < snapshots.size())
            return snapshots[static_cast<size_t>(friendIndex)].name;
    }
    return "друг";
}

// Builds an incoming, unread entry: it is not the owner's and has no reading time. The time is the
// caller's, which lets a scene place entries in the past.
HistoryEntry sampleEntry(const DemoStage& stage, int64_t friendIndex, Date ts, HistoryEntry::Kind kind,
    std::optional<std::string> gestureRaw = std::nullopt)
{
    // The id is random, so staging a scene twice appends new entries and not the same ones again.
    return HistoryEntry {
        .id = core::randomUuid(),
        .ts = ts,
        .friendIndex = friendIndex,
        .name = sampleName(stage, friendIndex),
        .mine = false,
        .readAt = std::nullopt,
        .kind = std::move(kind),
        .gestureRaw = std::move(gestureRaw),
    };
}

HistoryEntry::Kind gestureKind(PingGesture gesture)
{
    // The kind holds just the emoji and the Russian label. Which gesture it was goes separately
    // into gestureRaw, as sampleGesture() does.
    return HistoryEntry::Kind::gesture(std::string(gesture.emoji()), std::string(gesture.labelRU()));
}

// An incoming gesture entry that can still be played as a gift.
HistoryEntry sampleGesture(const DemoStage& stage, int64_t friendIndex, Date ts, PingGesture gesture)
{
    return sampleEntry(stage, friendIndex, ts, gestureKind(gesture), std::string(gesture.rawValue()));
}

// Writes straight into the history and bypasses the shelf's receive operations, which take no time
// of their own. Scenes that need old entries use this; scenes that need an event to happen call
// the receive operations.
void append(DemoStage& stage, HistoryEntry entry)
{
    stage.scene.history()->append(std::move(entry));
}

// Only the first element is given; the others keep the defaults of OwnerNowStatus.
OwnerNowStatus activityOnly(const std::string& key)
{
    return OwnerNowStatus(OwnerNowElement(key));
}

// The shared start of the scenes that need a pair on cards 0 and 1 before they hover or add
// another pair.
void togetherForStudy(DemoStage& stage)
{
    stage.scene.startTogether(0, 1, TogetherActivity::study, std::nullopt, stage.now, 240);
}

// The owner's lo-fi room with three guests who walk in one after another; the card is hovered once
// they are in.
void loFiRoom(DemoStage& stage)
{
    // The room has to exist before any guest joins, so it is created at once and not as a delayed
    // step.
    stage.scene.createRoom(TogetherActivity::lofi, "вечерний lo-fi", { 0, 1, 2 }, true);
    // The guests come at 0.8, 1.6 and 2.4 seconds. The index is captured by value because the loop
    // is over by the time a step runs.
    for (int64_t guest = 0; guest < 3; ++guest)
        stage.after(
            0.8 * static_cast<double>(guest + 1), [guest](DemoStage& s) { s.scene.roomGuestJoined(guest); });
    // One second after the last guest. Scenes that build on this room start their own steps at 4.0
    // seconds or later, when all this is done.
    stage.after(3.4, [](DemoStage& s) { s.scene.hoverPair(); });
}

// Name and handle are the same for each scene; only the tags and the tagline vary. Callers run
// this before they open a panel that shows the owner.
void identity(DemoStage& stage, std::vector<std::string> tags, const std::string& tagline)
{
    stage.scene.setOwnerIdentity(std::string(kOwnerName), std::string(kOwnerHandle), std::move(tags));
    stage.scene.setOwnerTagline(tagline);
}

// Five people for the friend search, one of each relation its pills show; four of them fit.
std::vector<ShelfSceneView::FriendCandidate> searchSamples()
{
    const auto& pool = MockLifeAdapter::defaultOutgoingPool();
    const std::array<std::string_view, 5> relations { "", "pending_out", "pending_in", "friend", "" };
    std::vector<ShelfSceneView::FriendCandidate> samples;
    // Joins people and relations by position: the second person gets pending_out, the fourth
    // friend, the first and the fifth an empty relation. A pool shorter than five gives fewer
    // samples instead of reading past its end.
    for (size_t i = 0; i < relations.size() && i < pool.size(); ++i)
        samples.push_back({ .name = pool[i].name,
            .handle = pool[i].handle,
            .tagline = pool[i].tagline,
            .presetStep = pool[i].presetStep,
            .relation = std::string(relations[i]) });
    return samples;
}

// The function is a plain pointer, so an entry's lambda cannot capture anything; all it needs has
// to come through the DemoStage.
struct DemoScene {
    std::string_view key;
    void (*stage)(DemoStage&);
};

// Searched from the top by playDemoScene(), so with a repeated key the first entry wins. The array
// takes its type and length from the entries, which is why each of them spells out DemoScene and
// why a new scene needs no count changed.
const std::array kScenes {
    DemoScene { "ping7",
        [](DemoStage& stage) {
            const auto gestures = PingGesture::allCases();
            for (size_t i = 0; i < gestures.size(); ++i) {
                const PingGesture gesture = gestures[i];
                // The cards go round in fives. The sixth gesture has i = 5, so it lands on card 0
                // again, 12 seconds after the start.
                const auto card = static_cast<int64_t>(i % 5);
                // Gesture and card are copied into the step, since both loop variables are gone
                // when it runs.
                stage.after(2.4 * static_cast<double>(i), [gesture, card](DemoStage& s) {
                    s.log("[ping7] " + std::string(gesture.rawValue()) + " " + std::string(gesture.emoji())
                        + " → карточка " + std::to_string(card));
                    s.scene.receiveGesture(card, gesture);
                });
            }
        } },
    DemoScene { "scenes",
        [](DemoStage& stage) {
            // The position in the list is the card's index, so five keys fill cards 0 to 4.
            const std::array keys { "running", "working", "eating", "on_fire", "just_vibing" };
            for (size_t card = 0; card < keys.size(); ++card)
                stage.scene.applyFriendNowStatus(
                    static_cast<int64_t>(card), activityOnly(keys[card]), stage.now);
            stage.log("[scenes] пять сценок на полке");
        } },
    DemoScene { "bubble",
        [](DemoStage& stage) {
            stage.scene.receiveBubble(0, "Кофе?");
            // The answer goes to the card the bubble came from, two seconds later.
            stage.after(2, [](DemoStage& s) { s.scene.sendBubble(0, "2 мин 🙂"); });
        } },
    DemoScene { "minichat",
        [](DemoStage& stage) {
            // Static, because the steps read the lines long after this function has returned; they
            // capture only the index.
            static const std::array<std::string_view, 9> lines { "Кофе?", "давай через пять минут",
                "я у окна", "беру тебе капучино", "спасибо!", "ты где?", "уже иду", "жду 🙂", "бегу" };
            for (size_t i = 0; i < lines.size(); ++i) {
                stage.after(0.6 * static_cast<double>(i), [i](DemoStage& s) {
                    const std::string line(lines[i]);
                    // Even positions are the friend's lines and odd ones the owner's. With nine
                    // lines the friend both begins and ends the exchange, the last line coming at
                    // 4.8 seconds.
                    if (i % 2 == 0)
                        s.scene.receiveBubble(0, line);
                    else
                        s.scene.sendBubble(0, line);
                });
            }
        } },
    // As a click on the tray's message button opens it, with the window grown to hold it.
    DemoScene { "composer", [](DemoStage& stage) { stage.scene.openMessagePanel(0); } },
    DemoScene { "history",
        [](DemoStage& stage) {
            // One reading of the clock serves all entries, so their distances are exact. They are
            // appended from the newest, 300 back, to the oldest, 10800 back.
            const Date now = stage.now;
            append(stage, sampleGesture(stage, 0, now - 300, PingGesture::wave));
            append(stage, sampleEntry(stage, 1, now - 720, HistoryEntry::Kind::bubble("как дела?")));
            append(stage, sampleEntry(stage, 2, now - 1500, HistoryEntry::Kind::reaction("🔥")));
            append(stage,
                sampleEntry(stage, 3, now - 2400,
                    HistoryEntry::Kind::togetherInvite(
                        std::string(TogetherActivity(TogetherActivity::coffee).labelButton()))));
            append(stage, sampleEntry(stage, 4, now - 3600, HistoryEntry::Kind::roomKnock("вечер")));
            append(stage,
                sampleEntry(stage, 0, now - 5400, HistoryEntry::Kind::statusChanged("☕️", "пьёт кофе")));
            append(stage, sampleEntry(stage, 1, now - 7200, HistoryEntry::Kind::appeared()));
            append(stage,
                sampleEntry(stage, 2, now - 10800,
                    HistoryEntry::Kind::together(2, sampleName(stage, 2),
                        std::string(TogetherActivity(TogetherActivity::study).labelPair()))));
            // Opened last, when all the entries are in place.
            stage.scene.openHistory();
        } },
    DemoScene { "inbox",
        [](DemoStage& stage) {
            // These go through the shelf's own receive operations, unlike the entries of the
            // history scene, so the shelf reacts to each as it would to a real event.
            stage.scene.receiveReaction(1, std::string(kHeart));
            stage.scene.receiveGesture(3, PingGesture::salute);
            stage.scene.receiveTogetherInvite(2, TogetherActivity::coffee);
            stage.scene.receiveFriendInvite(ShelfSceneView::IncomingInvite {
                .id = 9001,
                .name = std::string(kSampleName),
                .handle = std::string(kSampleHandle),
                .tagline = "рисую котиков",
                .tags = { "Иллюстратор" },
                .presetStep = 3,
            });
            // Leaves the shelf a moment to take in the four events before the panel opens.
            stage.after(0.4, [](DemoStage& s) { s.scene.openHistory(); });
        } },
    // What friends without a card on the shelf sent: the unread card gathers it and its panel opens.
    DemoScene { "unread",
        [](DemoStage& stage) {
            const Date now = stage.now;
            // One id is used for three entries, which marks them as coming from the same person.
            // The names alone would not, as two people can share one.
            const core::Uuid mira = core::randomUuid();
            const core::Uuid kostya = core::randomUuid();
            // Captures by reference, which holds because it is called only before this function
            // returns.
            auto outside
                = [&](const char* name, const core::Uuid& user, double age, HistoryEntry::Kind kind) {
                      // The index -1 says that the sender has no card; friendUserId tells who it
                      // is instead.
                      return HistoryEntry {
                          .id = core::randomUuid(),
                          .ts = now - age,
                          .friendIndex = -1,
                          .name = name,
                          .kind = std::move(kind),
                          .friendUserId = user,
                      };
                  };
            append(
                stage, outside("Кира", core::randomUuid(), 200, HistoryEntry::Kind::togetherInvite("кофе")));
            append(stage, outside("Мира", mira, 300, HistoryEntry::Kind::bubble("ты где? 👀")));
            append(stage, outside("Мира", mira, 900, HistoryEntry::Kind::reaction(std::string(kHeart))));
            append(
                stage, outside("Мира", mira, 1800, HistoryEntry::Kind::statusChanged("🎧", "слушает lo-fi")));
            append(stage, outside("Костя", kostya, 4000, gestureKind(PingGesture::fistBump)));
            // The owner clicks the card.
            stage.after(0.8, [](DemoStage& s) {
                // The card may be absent or have no handler yet, and then the click is left out.
                if (s.scene.panels().unreadCard && s.scene.panels().unreadCard->onTap)
                    s.scene.panels().unreadCard->onTap();
            });
        } },
    DemoScene { "traces",
        [](DemoStage& stage) {
            // All entries carry the same time. Friends 0 and 1 get two each and friends 3 and 4
            // one each, while card 2 stays empty for comparison.
            const Date now = stage.now;
            append(stage, sampleEntry(stage, 0, now, HistoryEntry::Kind::reaction("🔥")));
            append(stage, sampleGesture(stage, 0, now, PingGesture::wave));
            append(stage, sampleEntry(stage, 1, now, HistoryEntry::Kind::bubble("привет!")));
            append(stage, sampleEntry(stage, 1, now, HistoryEntry::Kind::reaction(std::string(kHeart))));
            append(stage, sampleGesture(stage, 3, now, PingGesture::peace));
            append(stage, sampleEntry(stage, 4, now, HistoryEntry::Kind::bubble("ты тут?")));
        } },
    DemoScene { "lanes",
        [](DemoStage& stage) {
            // Two reactions sent and two received, all with friend 1, so both directions meet on a
            // single card.
            stage.scene.sendReaction(1, "👍");
            stage.scene.sendReaction(1, "🙌");
            append(
                stage, sampleEntry(stage, 1, stage.now, HistoryEntry::Kind::reaction(std::string(kHeart))));
            append(stage, sampleEntry(stage, 1, stage.now, HistoryEntry::Kind::reaction("🔥")));
        } },
    DemoScene { "senthang",
        [](DemoStage& stage) {
            // Three cards in three states: a bubble received on 1, a bubble sent to 2 and a
            // request sent to 3.
            stage.scene.receiveBubble(1, "ты где?");
            stage.scene.sendBubble(2, "идёшь?");
            stage.scene.requestTogether(3, TogetherActivity::coffee, std::nullopt);
            // Hovers the note of card 2, so it has to follow the bubble sent there.
            stage.scene.hoverNote(2);
        } },
    DemoScene { "compactinbox",
        [](DemoStage& stage) {
            append(
                stage, sampleEntry(stage, 1, stage.now, HistoryEntry::Kind::reaction(std::string(kHeart))));
            append(stage, sampleEntry(stage, 2, stage.now, HistoryEntry::Kind::bubble("созвонимся?")));
            append(stage, sampleGesture(stage, 3, stage.now, PingGesture::knock));
            // A toggle, not a setting: if the shelf is already compact, this expands it. That also
            // happens when the scene is staged twice.
            stage.scene.toggleCompact();
        } },
    DemoScene { "settle", [](DemoStage& stage) { stage.scene.receiveReaction(2, std::string(kHeart)); } },
    DemoScene { "compactpair",
        [](DemoStage& stage) {
            // The shelf changes its form first and the pair starts 0.6 seconds later, so the pair
            // forms on the compact shelf.
            stage.scene.toggleCompact();
            stage.after(0.6, [](DemoStage& s) {
                s.scene.startTogether(0, 1, TogetherActivity::coffee, std::nullopt, s.now, 240);
            });
        } },
    DemoScene { "together",
        [](DemoStage& stage) {
            stage.scene.openTogetherHub(true);
            // The pair starting closes the hub; it opens again on the pair's row with "выйти".
            stage.after(2, [](DemoStage& s) {
                // By now the pair of the owner and friend 0 starts at the step's own time, not at
                // the time the hub was first opened.
                s.scene.acceptTogether(0, TogetherActivity::study, s.now);
                s.scene.openTogetherHub(true);
            });
        } },
    DemoScene { "together2",
        [](DemoStage& stage) {
            // Differs from togetherForStudy() in the activity and in the last argument, 24 in
            // place of 240.
            stage.scene.startTogether(0, 1, TogetherActivity::lofi, std::nullopt, stage.now, 24);
        } },
    DemoScene { "pairhover",
        [](DemoStage& stage) {
            togetherForStudy(stage);
            // The pair is hovered only after it has had 0.8 seconds to form.
            stage.after(0.8, [](DemoStage& s) { s.scene.hoverPair(); });
        } },
    DemoScene { "studiohover", [](DemoStage& stage) { stage.scene.setHovered(4); } },
    DemoScene { "pairslide",
        [](DemoStage& stage) {
            togetherForStudy(stage);
            // Hovers card 2, which is outside the pair of 0 and 1.
            stage.after(0.8, [](DemoStage& s) { s.scene.setHovered(2); });
        } },
    DemoScene { "chain",
        [](DemoStage& stage) {
            togetherForStudy(stage);
            // Builds up in three steps: 0 with 1 at once, 3 with 4 after 2.5 seconds, and 0 with 4
            // after 5. The last one takes a member from each of the earlier pairs.
            stage.after(2.5, [](DemoStage& s) {
                s.scene.startTogether(3, 4, TogetherActivity::work, std::nullopt, s.now, 240);
            });
            stage.after(5, [](DemoStage& s) {
                s.scene.startTogether(0, 4, TogetherActivity::coffee, std::nullopt, s.now, 240);
            });
        } },
    DemoScene { "profile", [](DemoStage& stage) { stage.scene.openProfile(0); } },
    DemoScene { "friends", [](DemoStage& stage) { stage.scene.openTogetherHub(false); } },
    DemoScene { "onboarding",
        [](DemoStage& stage) {
            // Without an open onboarding panel the scene does nothing. With one it goes a single
            // step forward, so repeating the signal walks through the panel.
            if (auto* panel = stage.app.onboardingPanel())
                panel->onboarding()->goNext();
        } },
    DemoScene { "compact", [](DemoStage& stage) { stage.scene.toggleCompact(); } },
    DemoScene { "compactpeek",
        [](DemoStage& stage) {
            stage.scene.toggleCompact();
            // Peeks at card 0 once the shelf has had time to become compact.
            stage.after(0.6, [](DemoStage& s) { s.scene.peekCompact(0); });
        } },
    DemoScene { "settings", [](DemoStage& stage) { stage.scene.openSettings(); } },
    DemoScene { "now",
        [](DemoStage& stage) {
            // All five elements are filled, and before the composer opens, so that it finds them
            // already set.
            stage.scene.applyOwnerNowStatus(
                OwnerNowStatus(OwnerNowElement("working"), OwnerNowElement("do_not_disturb"),
                    OwnerNowElement("inspired"), OwnerNowElement("open_to_chat"), OwnerNowElement("cafe")));
            stage.scene.openNowComposer(true);
        } },
    DemoScene { "studio", [](DemoStage& stage) { stage.scene.openStudio(StudioMode::appearance, false); } },
    DemoScene { "about",
        [](DemoStage& stage) {
            // The identity is set before the studio opens in the mode that shows it.
            identity(stage, { "Дизайнер", "Кофеман" }, "делаю Vidar");
            stage.scene.openStudio(StudioMode::identity, false);
        } },
    DemoScene { "me",
        [](DemoStage& stage) {
            identity(stage, { "Дизайнер", "Кофеман", "Сова" }, "делаю Vidar, пью кофе");
            // Replaces the owner's status with one that has an activity only, then the profile
            // opens with the identity and the status in place.
            stage.scene.applyOwnerNowStatus(activityOnly("working"));
            stage.scene.openOwnerProfile();
        } },
    DemoScene { "friending",
        [](DemoStage& stage) {
            stage.scene.openTogetherHub(false);
            // The two requests come through the mock, the incoming one first and the outgoing one
            // 0.6 seconds later. In the live mode both steps do nothing and just the hub is seen.
            stage.after(0.8, [](DemoStage& s) {
                if (s.mock)
                    s.mock->sendIncomingInvite();
            });
            stage.after(1.4, [](DemoStage& s) {
                if (s.mock)
                    s.mock->inviteCandidate("@sam");
            });
        } },
    DemoScene { "friendsearch",
        [](DemoStage& stage) {
            // The candidates are handed over first, so the search opens with its results.
            stage.scene.setFriendCandidates(searchSamples());
            stage.scene.openFriendSearch();
        } },
    DemoScene { "invite",
        [](DemoStage& stage) {
            stage.scene.openInvitePanel();
            // Follows the opening of the panel and gives it a finished invitation, so no request
            // to a backend is needed.
            stage.scene.showCreatedInvite(std::string(kSampleLink), std::string(kSampleCode), "roster");
        } },
    DemoScene { "invitejoin",
        [](DemoStage& stage) {
            // Takes the fourth preset without a check, so the list must hold at least four.
            stage.scene.showInviteScreen(std::string(kSampleName), HeadPresets::all()[3], "friends");
        } },
    DemoScene { "ownertogether",
        [](DemoStage& stage) { stage.scene.acceptTogether(1, TogetherActivity::study, stage.now); } },
    DemoScene { "togetherinvite",
        [](DemoStage& stage) { stage.scene.receiveTogetherInvite(1, TogetherActivity::coffee); } },
    DemoScene { "reqtogether",
        [](DemoStage& stage) { stage.scene.requestTogether(0, TogetherActivity::coffee, std::nullopt); } },
    DemoScene { "accepttogether", [](DemoStage& stage) { stage.scene.acceptIncomingTogether(); } },
    DemoScene { "leavetogether", [](DemoStage& stage) { stage.scene.leaveTogether(); } },
    DemoScene { "appeared", [](DemoStage& stage) { stage.scene.receiveAppeared(2); } },
    DemoScene { "glowedge",
        [](DemoStage& stage) {
            // Arrival and hover fall on the same card with no delay between them, so their effects
            // overlap.
            stage.scene.receiveAppeared(0);
            stage.scene.setHovered(0);
        } },
    DemoScene { "hover", [](DemoStage& stage) { stage.scene.setHovered(3); } },
    DemoScene { "pingpanel", [](DemoStage& stage) { stage.scene.openPingPanel(2); } },
    DemoScene { "msgpanel", [](DemoStage& stage) { stage.scene.openMessagePanel(2); } },
    DemoScene { "togetherpick", [](DemoStage& stage) { stage.scene.openTogetherPanel(2, std::nullopt); } },
    DemoScene { "room",
        [](DemoStage& stage) {
            loFiRoom(stage);
            // The first of four steps 0.8 seconds apart. Guests 0 and 1 have been in the room
            // since 1.6 seconds at the latest, and the final gesture is the owner's.
            stage.after(4.2, [](DemoStage& s) { s.scene.receiveInRoomReaction(0, "🔥"); });
            stage.after(5.0, [](DemoStage& s) { s.scene.receiveInRoomGesture(1, PingGesture::wave); });
            stage.after(5.8, [](DemoStage& s) { s.scene.receiveInRoomBubble(0, "самое время"); });
            stage.after(6.6, [](DemoStage& s) { s.scene.sendRoomGesture(PingGesture::salute); });
        } },
    DemoScene { "roomchat",
        [](DemoStage& stage) {
            loFiRoom(stage);
            // Five lines, one second apart, in which guests and owner take turns; each of the
            // three guests speaks once.
            stage.after(4.0, [](DemoStage& s) { s.scene.receiveInRoomBubble(0, "что ставим?"); });
            stage.after(5.0, [](DemoStage& s) { s.scene.sendRoomBubble("что-нибудь без слов"); });
            stage.after(
                6.0, [](DemoStage& s) { s.scene.receiveInRoomBubble(1, "тогда старый добрый джаз-хоп"); });
            stage.after(7.0, [](DemoStage& s) { s.scene.sendRoomBubble("идеально"); });
            stage.after(8.0, [](DemoStage& s) { s.scene.receiveInRoomBubble(2, "🎧"); });
        } },
    DemoScene { "roominvite",
        [](DemoStage& stage) {
            // Only friend 0 is invited, and joins at once, which leaves other friends for the
            // invite panel to offer.
            stage.scene.createRoom(TogetherActivity::idle, "вечер", { 0 }, false);
            stage.scene.roomGuestJoined(0);
            stage.after(1, [](DemoStage& s) { s.scene.hoverPair(); });
            // One second after the hover, so the panel opens over a pair that is already hovered.
            stage.after(2, [](DemoStage& s) { s.scene.openRoomInvitePanel(); });
        } },
    DemoScene { "roomhistory",
        [](DemoStage& stage) {
            // The list of indices and the list of names run in parallel, so the name at a position
            // must belong to the index at that position.
            append(stage,
                sampleEntry(stage, 0, stage.now - 1800,
                    HistoryEntry::Kind::room(
                        "вечерний lo-fi", { 0, 1 }, { sampleName(stage, 0), sampleName(stage, 1) }, 42)));
            // This room has no title and three guests, the other form an entry of this kind can
            // take.
            append(stage,
                sampleEntry(stage, 2, stage.now - 7200,
                    HistoryEntry::Kind::room(std::nullopt, { 2, 3, 4 },
                        { sampleName(stage, 2), sampleName(stage, 3), sampleName(stage, 4) }, 75)));
            stage.scene.openHistory();
        } },
    DemoScene { "avail", [](DemoStage& stage) { stage.app.demoAvailabilities(); } },
    DemoScene { "availcompact",
        [](DemoStage& stage) {
            // The statuses are applied to the full shelf first, then it is made compact with them.
            stage.app.demoAvailabilities();
            stage.scene.toggleCompact();
        } },
    DemoScene { "ladder", [](DemoStage& stage) { stage.scene.setWaitingForInvite(true, "Алекс"); } },
    DemoScene { "reprise",
        [](DemoStage& stage) {
            // The reprise exists only in the mock, so in the live mode the scene does nothing.
            if (stage.mock)
                stage.mock->debugReprise();
        } },
};

} // namespace

// Needs a scene: m_scene is dereferenced without a check, so callers test it first. Both do,
// playDemoScene() at its start and the delayed step just before its call.
DemoStage AppDelegate::demoStage()
{
    // A weak pointer, so that steps still waiting do not keep the delegate alive. If no shared
    // pointer owns the delegate, it is empty and each delayed step is skipped.
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    return DemoStage {
        .app = *this,
        .scene = *m_scene,
        .mock = m_mockLife.get(),
        .now = m_platform.now(),
        .log = m_platform.log(),
        .after =
            [weak](double seconds, std::function<void(DemoStage&)> step) {
                // The step is moved into the queued task, which owns it until it runs. The task
                // holds no reference to the DemoStage that queued it, since that one is long gone
                // by then.
                core::MainQueue::main().asyncAfter(seconds, [weak, step = std::move(step)] {
                    auto self = weak.lock();
                    if (!self || !self->m_scene)
                        return;
                    // Built again and not carried over, so time, scene and mock are current. The
                    // locked pointer above keeps the delegate alive until the step returns.
                    auto stage = self->demoStage();
                    step(stage);
                });
            },
    };
}

void AppDelegate::playDemoScene()
{
    // Without a scene there is nothing to stage, and the pointer handling is left as it was.
    if (!m_scene)
        return;
    // The scene stages hovers and pointer states; the real pointer must not undo them.
    if (m_clickThrough)
        m_clickThrough->setPaused(true);
    // The map is kept in a local variable because the iterator below points into it.
    const auto environment = m_platform.environment();
    const auto demo = environment.find("VIDAR_DEMO");
    if (m_liveLife)
        m_platform.log()(std::string(kLiveWarning));
    // One DemoStage serves the immediate part of the scene; it lives on this function's stack.
    auto stage = demoStage();
    if (demo != environment.end()) {
        for (const auto& scene : kScenes) {
            if (scene.key == demo->second) {
                // The entry returns as soon as its immediate calls are made; its delayed steps are
                // still on the queue then.
                scene.stage(stage);
                return;
            }
        }
    }
    // Reached when VIDAR_DEMO is not set or names no scene. A heart from friend 0 then shows that
    // the signal arrived.
    m_scene->receiveReaction(0, std::string(kHeart));
}

void AppDelegate::demoAvailabilities()
{
    // Checked here as well, because this method can be called without going through
    // playDemoScene().
    if (!m_scene)
        return;
    struct Row {
        std::string_view key;
        std::string_view note;
    };
    // The row's position is the card's index, so reordering the rows moves the statuses to other
    // cards. The note goes only to the log.
    static constexpr std::array<Row, 5> rows { {
        { "available", "зелёный: стучись" },
        { "busy", "жёлтый: ответит не сразу" },
        { "do_not_disturb", "янтарь: входящие заглушены" },
        { "afk", "холодный: его нет" },
        { "ghost_mode", "ничего: невидимка невидим" },
    } };
    // Read once, so all five statuses carry the same time.
    const Date now = m_platform.now();
    for (size_t card = 0; card < rows.size(); ++card) {
        const auto& row = rows[card];
        // The activity is the same on each card, so the availability in the second element is the
        // only difference between them.
        m_scene->applyFriendNowStatus(static_cast<int64_t>(card),
            OwnerNowStatus(OwnerNowElement("working"), OwnerNowElement(std::string(row.key))), now);
        m_platform.log()("[avail] карточка " + std::to_string(card) + ": " + std::string(row.key) + " → "
            + std::string(row.note));
    }
    // The owner gets a status too, with values that none of the cards has.
    m_scene->applyOwnerNowStatus(
        OwnerNowStatus(OwnerNowElement("deep_work"), OwnerNowElement("replying_fast")));
}

} // namespace vidar
