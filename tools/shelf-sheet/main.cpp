// shelf-sheet: draws the whole shelf scene as the shelf window shows it, one PNG per composition, into
// the directory given as the only argument (default out/shelf): five friends, five friends with their
// names and statuses under the cards (one just back, one with a dated status), an empty shelf with its
// placeholder and demo card, one friend with two ladder slots, a pair of friends on the together card,
// touches on the cards (both trace lanes, a chat note with read and unread lines), chat notes on
// neighbouring cards beside one alone, three frames of a gift unwrapping, a friend's gesture and a
// friend's reaction just arrived, a friend from beyond the shelf on the new-slot card (a chip and a
// note), the unread card for moments from people off the shelf (and flying away once they are read),
// the owner's card with a now-status seven minutes old and with do-not-disturb, a friend's profile open
// around the card at the left end, in the middle and at the right end of the row, the owner's profile,
// and one head token (a search candidate's). Each scene stands in a headless window at scale 2 and is
// stepped on virtual time until its motion has settled.

#include "core/MainQueue.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/Snapshot.h"
#include "kit/Transaction.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/HistoryEntry.h"
#include "model/HistoryLog.h"
#include "model/OwnerAppearance.h"
#include "model/PingGesture.h"
#include "rig/Tickable.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>

namespace {

using namespace vidar;

// How far a profile's plates may hang below the scene.
constexpr double kProfileBelow = 80;

// Virtual time: the main queue's clock is the media clock of every animation.
struct Clock {
    core::ManualMediaClock clock;
    core::ManualMainQueue queue { clock };
    kit::AnimationEngine engine { clock };
    // The shelf's own clock: the wall clock at the start, then moving with the virtual time.
    Date date { systemDate() };

    Clock()
    {
        core::MainQueue::setMain(&queue);
        kit::AnimationEngine::install(&engine);
    }
    ~Clock() { core::MainQueue::setMain(nullptr); }

    // Steps `seconds` at 60 frames a second, advancing the scene's tickables and the layer animations.
    void run(double seconds, ShelfSceneView& scene)
    {
        const double dt = 1.0 / 60;
        auto tickables = scene.tickables();
        // The new-slot card and its head come after the scene was built.
        if (scene.panels().newCard)
            tickables.push_back(scene.panels().newCard);
        if (scene.newRig())
            tickables.push_back(scene.newRig());
        for (double t = 0; t < seconds; t += dt) {
            queue.advance(dt);
            date = date + dt;
            for (const auto& tickable : tickables)
                tickable->advance(dt);
            kit::AnimationEngine::shared().evaluate(clock.now());
            queue.drain();
        }
    }
};

core::Uuid friendId(int n)
{
    core::Uuid id {};
    id.data[0] = 0x5E;
    id.data[15] = static_cast<uint8_t>(n);
    return id;
}

// A friend's unread entry, as a touch that has arrived writes it.
HistoryEntry received(const ShelfSceneView& scene, int64_t slot, HistoryEntry::Kind kind,
    std::optional<PingGesture> gesture = std::nullopt)
{
    return HistoryEntry { .id = core::randomUuid(),
        .ts = scene.now(),
        .friendIndex = slot,
        .name = "",
        .mine = false,
        .readAt = std::nullopt,
        .kind = std::move(kind),
        .gestureRaw = gesture ? std::optional(std::string(gesture->rawValue())) : std::nullopt };
}

HistoryEntry gift(const ShelfSceneView& scene, int64_t slot, PingGesture gesture)
{
    return received(scene, slot,
        HistoryEntry::Kind::gesture(std::string(gesture.emoji()), std::string(gesture.labelRU())), gesture);
}

// Touches on the cards: traces from friends and from the owner, and a conversation above a card.
void stageTouches(ShelfSceneView& scene, Clock& time)
{
    // The owner's touches first: a touch reads what the friend sent before it.
    scene.sendReaction(1, "❤️");
    scene.sendReaction(1, "👍");
    scene.sendReaction(4, "😂");
    auto& history = *scene.history();
    history.append(received(scene, 1, HistoryEntry::Kind::reaction("🔥")));
    history.append(gift(scene, 1, PingGesture::wave));
    history.append(received(scene, 1, HistoryEntry::Kind::togetherInvite("coffee")));
    history.append(received(scene, 1, HistoryEntry::Kind::roomKnock()));

    const auto said = [&](int64_t slot, const std::string& text) {
        const auto id = history.append(received(scene, slot, HistoryEntry::Kind::bubble(text))).id;
        scene.appendCardMessage(slot, id, text, false);
    };
    said(3, "привет! ты сегодня в офисе?");
    // Lines the owner has looked at turn grey.
    scene.noteDwell(3);
    time.run(0.8, scene);
    scene.noteDwell(std::nullopt);
    scene.sendBubble(3, "да, до шести");
    said(3, "тогда кофе в четыре");
    scene.updateCardTraces();
}

// Notes on neighbouring cards share the row; a note alone keeps its full width, and a card's top badge
// stays uncovered under its note.
void stageNeighbourNotes(ShelfSceneView& scene)
{
    auto& history = *scene.history();
    const auto said = [&](int64_t slot, const std::string& text) {
        const auto id = history.append(received(scene, slot, HistoryEntry::Kind::bubble(text))).id;
        scene.appendCardMessage(slot, id, text, false);
    };
    said(0, "Скинь ссылку");
    said(1, "Пошли обедать? Я знаю новое место за углом");
    scene.sendBubble(1, "давай в час");
    // After the owner's answer, which reads what came before it.
    history.append(received(scene, 1, HistoryEntry::Kind::reaction("🔥")));
    said(2, "ок");
    said(4, "Посмотри фильм, который я вчера советовала, он правда хороший");
    scene.updateCardTraces();
}

// A five-slot scene in a window of its own size, changed by `stage` and left to settle for 1.5 s, or
// for `settle` seconds. `below` grows the window under the scene, as the application grows it for
// popovers and plates that hang below the cards.
bool draw(const std::filesystem::path& path, Clock& time, const std::function<void(ShelfSceneView&)>& stage,
    double settle = 1.5, double below = 0)
{
    auto scene = ShelfSceneView::create(5,
        { .owner = { .name = "Вика", .handle = "vika", .onboarded = true },
            .now = [&time] { return time.date; } });
    kit::HeadlessWindowHost host({ scene->frame().width(), scene->frame().height() + below });
    host.contentView().layer()->setBackgroundColor(kit::Color::fromHex(0x1B2330));
    scene->setFrameOrigin({ 0, below });
    host.contentView().addSubview(scene);
    kit::Transaction::flush();
    scene->applyFriendIds({ friendId(1), friendId(2), friendId(3), friendId(4), friendId(5) }, {});
    stage(*scene);
    time.run(settle, *scene);
    host.settle();
    auto written = host.renderToPNG(path);
    if (!written) {
        std::fprintf(stderr, "shelf-sheet: %s: %s\n", path.c_str(), written.error().message.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// A moment from someone who has no card on the shelf.
HistoryEntry fromOutside(
    const ShelfSceneView& scene, int64_t index, std::string name, HistoryEntry::Kind kind, double secondsAgo)
{
    HistoryEntry entry = received(scene, index, std::move(kind));
    entry.name = std::move(name);
    entry.ts = scene.now() - secondsAgo;
    return entry;
}

// The owner's now: reading in a café, happy, set seven minutes before the shelf's clock reads now.
void stageOwnerNow(ShelfSceneView& scene, Clock& time)
{
    time.date = time.date - 7 * 60;
    OwnerNowStatus status { OwnerNowElement("reading") };
    status.mood = OwnerNowElement("happy");
    status.place = OwnerNowElement("cafe");
    scene.applyOwnerNowStatus(status);
    time.date = time.date + 7 * 60;
    scene.refreshTimeBadges();
}

// Five friends with names, statuses and profiles, the actions of the application wired, and the profile
// of the friend in `slot` open.
void stageFriendProfile(ShelfSceneView& scene, int64_t slot)
{
    using State = ShelfSceneView::CardState;
    scene.apply({
        State { .name = "Аня", .mode = VitalMode::awake(1), .now = AppCategory::coding },
        State {
            .name = "Крис", .mode = VitalMode::awake(0.8), .headphones = true, .status = "слушаю альбом" },
        State { .name = "Мия", .mode = VitalMode::awake(1), .now = AppCategory::drawing },
        State { .name = "Лев", .mode = VitalMode::dozing(), .dim = 0.3 },
        State { .name = "Тео", .mode = VitalMode::awake(0.6) },
    });
    scene.setFriendProfiles({
        { .handle = "anya", .tagline = "строю штуки из света и кода", .tags = { "кофе", "код", "сова" } },
        { .handle = "kris", .tagline = "музыка громче", .tags = { "винил", "бег" } },
        { .handle = "mia", .tagline = "рисую каждый день", .tags = { "акварель", "кошки", "горы", "джаз" } },
        { .handle = "lev", .tagline = std::nullopt, .tags = {} },
        { .handle = "teo", .tagline = "читаю в кафе", .tags = { "книги" } },
    });
    scene.applyFriendNowStatus(2, OwnerNowStatus { OwnerNowElement("reading") }, scene.now() - 25 * 60);
    scene.onSetFriendOnShelf = [](int64_t, bool) {};
    scene.onUnfriend = [](int64_t) {};
    scene.onBlock = [](int64_t) {};
    scene.openProfile(slot);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: shelf-sheet [output-directory]\n");
        return 2;
    }
    const std::filesystem::path directory = argc == 2 ? argv[1] : "out/shelf";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "shelf-sheet: %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }

    Clock time;
    bool ok = true;
    ok &= draw(directory / "five-friends.png", time, [](ShelfSceneView&) {});
    ok &= draw(directory / "footers.png", time, [](ShelfSceneView& scene) {
        using State = ShelfSceneView::CardState;
        const Date now = scene.now();
        scene.apply({
            State { .name = "Аня", .mode = VitalMode::awake(1), .now = AppCategory::coding },
            State { .name = "Крис",
                .mode = VitalMode::awake(0.8),
                .headphones = true,
                .status = "слушаю новый альбом" },
            State { .name = "Мия", .mode = VitalMode::awake(1), .now = AppCategory::drawing },
            State { .name = "Лев", .mode = VitalMode::dozing(), .dim = 0.3 },
            State { .name = "Тео", .mode = VitalMode::night() },
        });
        scene.applyFriendNowStatus(2, OwnerNowStatus { OwnerNowElement("reading") }, now - 25 * 60);
        scene.setCaption(0, "появился", 109, now - 3 * 60);
    });
    ok &= draw(directory / "empty.png", time, [](ShelfSceneView& scene) {
        scene.setDemoShown(true);
        scene.setPresentSlots(std::set<int64_t> {});
    });
    ok &= draw(directory / "one-friend-ladder.png", time,
        [](ShelfSceneView& scene) { scene.setPresentSlots(std::set<int64_t> { 0 }); });
    ok &= draw(directory / "pair.png", time, [](ShelfSceneView& scene) {
        scene.together()->show({ 1, 3 }, false);
        scene.setPresentSlots(std::set<int64_t> { 0, 1, 3 });
    });
    ok &= draw(
        directory / "touches.png", time, [&time](ShelfSceneView& scene) { stageTouches(scene, time); });
    ok &= draw(directory / "neighbour-notes.png", time, stageNeighbourNotes);
    // Wave, wave, knock: the waves leave together at 0.35 s, the knock at 2.05 s.
    for (double at : { 0.2, 0.5, 2.2 }) {
        const auto name = "unwrap-" + std::to_string(static_cast<int>(at * 100)) + ".png";
        ok &= draw(
            directory / name, time,
            [](ShelfSceneView& scene) {
                auto& history = *scene.history();
                history.append(received(scene, 2, HistoryEntry::Kind::reaction("🎉")));
                history.append(gift(scene, 2, PingGesture::wave));
                history.append(gift(scene, 2, PingGesture::wave));
                history.append(gift(scene, 2, PingGesture::knock));
                scene.updateCardTraces();
                scene.unwrapTraces(2, true);
            },
            at);
    }
    // A friend's gesture 0.5 s after it arrived: the chip over the card, the card's bloom fading.
    ok &= draw(
        directory / "gesture-arriving.png", time,
        [](ShelfSceneView& scene) { scene.receiveGesture(2, PingGesture::wave); }, 0.5);
    ok &= draw(
        directory / "reaction-arriving.png", time,
        [](ShelfSceneView& scene) { scene.receiveReaction(1, "🔥"); }, 0.5);
    // A friend from beyond the shelf on the new-slot card: a wave's chip and two lines of chat.
    ok &= draw(directory / "new-slot.png", time, [](ShelfSceneView& scene) {
        const core::Uuid ann = friendId(9);
        scene.setListFriends({ ShelfSceneView::AddedFriendInput { .name = "Аня",
            .handle = "@ann",
            .tagline = std::nullopt,
            .tags = {},
            .presetStep = 3,
            .nowText = "",
            .alive = true,
            .userId = ann,
            .isBot = false } });
        const Date now = scene.now();
        const PingGesture wave = PingGesture::wave;
        scene.showNewSlot(ann, std::nullopt,
            HistoryEntry::Kind::gesture(std::string(wave.emoji()), std::string(wave.labelRU())), now, false);
        scene.showNewSlot(ann, std::nullopt, HistoryEntry::Kind::bubble("привет!"), now, false);
        scene.showNewSlot(
            ann, std::nullopt, HistoryEntry::Kind::bubble("можно к тебе на полку?"), now, false);
    });
    // Unread moments from people off the shelf: three from Оля (an outside friend without a slot) gather
    // on the unread card at the row's end, "от Оля" with the newest one's age under it.
    const auto stageUnread = [](ShelfSceneView& scene) {
        auto& history = *scene.history();
        history.append(fromOutside(scene, 7, "Оля", HistoryEntry::Kind::reaction("🔥"), 9 * 60));
        history.append(fromOutside(scene, 7, "Оля", HistoryEntry::Kind::bubble("ты тут?"), 5 * 60));
        history.append(fromOutside(scene, 7, "Оля", HistoryEntry::Kind::gesture("👋", "привет"), 2 * 60));
    };
    ok &= draw(directory / "unread-card.png", time, stageUnread);
    // Once all of it is read the card flies into the console's history cell: 0.15 s into its 0.3-s flight.
    ok &= draw(
        directory / "unread-card-leaving.png", time,
        [&time, &stageUnread](ShelfSceneView& scene) {
            stageUnread(scene);
            time.run(1.5, scene);
            scene.history()->markLightRead(scene.now());
        },
        0.15);
    // The owner's card with a now-status: "Ты · " and the activity line with its age under the card, the
    // availability dot hidden (no availability, no do-not-disturb).
    ok &= draw(
        directory / "owner-status.png", time, [&time](ShelfSceneView& scene) { stageOwnerNow(scene, time); });
    // The same with do-not-disturb: "Ты · не беспокоить" without an age, the dot in the silent colour.
    ok &= draw(directory / "owner-dnd.png", time, [&time](ShelfSceneView& scene) {
        stageOwnerNow(scene, time);
        scene.setOwnerDND(true);
    });

    // A friend's profile around the card at the left end, in the middle and at the right end of the row:
    // the card lifted in the scrim's hole, the plates around it, the actions hanging below the scene.
    for (const auto& [name, slot] : { std::pair { "profile-left.png", 0 },
             std::pair { "profile-middle.png", 2 }, std::pair { "profile-right.png", 4 } }) {
        ok &= draw(
            directory / name, time, [slot](ShelfSceneView& scene) { stageFriendProfile(scene, slot); }, 1.5,
            kProfileBelow);
    }
    // The owner's profile around the owner's card: the status line, do-not-disturb and the four actions.
    ok &= draw(
        directory / "profile-owner.png", time,
        [&time](ShelfSceneView& scene) {
            stageOwnerNow(scene, time);
            scene.setOwnerTagline("делаю Vidar по вечерам");
            scene.openOwnerProfile();
        },
        1.5, kProfileBelow);

    // A 44-point head token (a search candidate's, whose head needs no friend), as rows and strips show
    // it.
    {
        auto scene
            = ShelfSceneView::create(5, { .owner = { .name = "Вика", .handle = "vika", .onboarded = true } });
        const auto token = scene->candidateToken(0);
        const auto path = directory / "head-token.png";
        if (!token || !kit::writePNG(*token, path)) {
            std::fprintf(stderr, "shelf-sheet: %s: no token\n", path.c_str());
            ok = false;
        } else {
            std::printf("%s\n", path.c_str());
        }
    }
    return ok ? 0 : 1;
}
