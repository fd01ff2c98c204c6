// panels-sheet: draws the shelf's popovers at scale 2, one PNG per subject, into the directory given as
// the only argument (default out/panels-sheet): the history panel with answers waiting on top and
// entries in every freshness section (and the same list scrolled down), the unread panel with two
// friends' groups and a knock, the settings popover, and the now-status composer empty and with a full
// status, its mood being edited. Heads are the shelf's own tokens. Each popover stands on a dark
// ground in a headless window and is stepped on virtual time until its motion has settled.

#include "core/MainQueue.h"
#include "core/Uuid.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "kit/Transaction.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/AppSettings.h"
#include "model/Calendar.h"
#include "model/OwnerAppearance.h"
#include "panels/HistoryPanelView.h"
#include "panels/NowComposerView.h"
#include "panels/NowPresetChip.h"
#include "panels/SettingsView.h"
#include "panels/UnreadPanelView.h"
#include "shelf/ShelfSceneView.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace vidar;
using Kind = HistoryEntry::Kind;

// Virtual time: the main queue's clock is the media clock of every animation.
struct Clock {
    // The queue and the engine are both built from this clock, so it is declared first: members
    // are initialised in declaration order and destroyed in reverse.
    core::ManualMediaClock clock;
    core::ManualMainQueue queue { clock };
    kit::AnimationEngine engine { clock };

    // Both are installed globally, so views made afterwards run on this time; main() therefore
    // makes its Clock before the first view.
    Clock()
    {
        core::MainQueue::setMain(&queue);
        kit::AnimationEngine::install(&engine);
    }
    ~Clock() { core::MainQueue::setMain(nullptr); }

    // Simulated time, without waiting: run(1.2) is about 72 steps of 1/60 s. Each step moves the
    // time, evaluates the animations at the new time, then drains the queue, so that work posted
    // during the step runs before the next frame.
    void run(double seconds)
    {
        const double dt = 1.0 / 60;
        for (double t = 0; t < seconds; t += dt) {
            queue.advance(dt);
            kit::AnimationEngine::shared().evaluate(clock.now());
            queue.drain();
        }
    }
};

// Midday today in the system's time zone, so that every freshness section has its entries.
Date midday()
{
    const Date now = systemDate();
    // The shift is the distance to hour 12: at hour 9 it adds 3 × 3600 = 10800 s, at hour 20 it
    // takes off 8 × 3600 = 28800 s.
    return now + (12 - Calendar::current().hourOfDay(now)) * 3600;
}

// Indexed by slot, 0 to 4; sample() checks the range before looking here.
const char* const kNames[] = { "Аня", "Боря", "Вера", "Гоша", "Дина" };

HistoryEntry sample(int64_t slot, Date ts, Kind kind, bool mine = false)
{
    // The id is random, so code that refers to an entry must read the id back from it, as
    // history() does. Slots outside 0 to 4, the -1 of a stranger included, get the name "Мира"; a
    // caller that wants another name sets it afterwards.
    return HistoryEntry {
        .id = core::randomUuid(),
        .ts = ts,
        .friendIndex = slot,
        .name = slot >= 0 && slot < 5 ? kNames[slot] : "Мира",
        .mine = mine,
        .kind = std::move(kind),
    };
}

std::unique_ptr<kit::HeadlessWindowHost> window(kit::Size size)
{
    // The 2 is the drawing scale: a window 868 points wide gives a picture 1736 pixels wide.
    auto host = std::make_unique<kit::HeadlessWindowHost>(size, 2);
    host->contentView().layer()->setBackgroundColor(kit::Color::fromHex(0x0E0E12));
    kit::Transaction::flush();
    return host;
}

// A window a popover stands in with 20 points of ground around it.
std::unique_ptr<kit::HeadlessWindowHost> around(const kit::View& view)
{
    // The 40 is 20 points on each side and matches the { 20, 20 } the callers pass to show();
    // change both together. A popover of 300 by 400 gets a window of 340 by 440.
    return window({ view.frame().width() + 40, view.frame().height() + 40 });
}

// Settles the window before drawing it. The path goes to standard output when the picture was
// written; a failure goes to standard error and comes back as false, so the caller can carry on
// with the next subject.
bool write(const std::filesystem::path& path, kit::HeadlessWindowHost& host)
{
    host.settle();
    auto written = host.renderToPNG(path);
    if (!written) {
        std::fprintf(stderr, "panels-sheet: %s: %s\n", path.c_str(), written.error().message.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// The closures handed out below hold a pointer to this object, so it must stay in place and
// outlive the panels that call them. One scene serves the history and unread panels.
struct Heads {
    std::shared_ptr<ShelfSceneView> scene
        = ShelfSceneView::create(5, { .owner = { .name = "Вика", .handle = "vika", .onboarded = true } });

    HistoryPanelView::SlotToken slot()
    {
        return [this](int64_t index) { return scene->headToken(index); };
    }
    HistoryPanelView::HeadToken entry()
    {
        return [this](const HistoryEntry& e) { return scene->headToken(e.friendIndex); };
    }
};

std::vector<HistoryEntry> historyRows(Date now)
{
    // Entries run from newest to oldest. With `now` at midday, the oldest of today's, 7200 s back,
    // still falls at about ten in the morning; counted from a time just after midnight it would
    // slip into the day before.
    const auto calendar = Calendar::current();
    // Steps by calendar days; if the calendar gives no date, a day counts as 86400 s.
    const Date yesterday = calendar.addingDays(-1, now).value_or(now - 86'400);
    const Date earlier = calendar.addingDays(-3, now).value_or(now - 3 * 86'400);
    return {
        sample(0, now - 120, Kind::gesture("👋", "привет")),
        sample(1, now - 400, Kind::bubble("как дела? 🙂"), true),
        sample(2, now - 700, Kind::reaction("🔥")),
        sample(0, now - 2400, Kind::statusChanged("☕️", "пьёт кофе")),
        sample(3, now - 5400, Kind::room("вечерний lo-fi", { 4, 0 }, { "Гоша", "Дина", "Аня" }, 75)),
        sample(4, now - 7200, Kind::together(1, "Боря", "учатся")),
        sample(1, yesterday, Kind::appeared()),
        sample(2, yesterday - 3600, Kind::friendJoined("@vera", true)),
        sample(4, yesterday - 7200, Kind::gesture("✌️", "мир"), true),
        sample(3, earlier, Kind::bubble("«завтра в 10?» — да!")),
        sample(0, earlier - 3600, Kind::rewardUnlocked("Coffee Break")),
        sample(2, earlier - 7200, Kind::reaction("😂")),
    };
}

bool history(
    const std::filesystem::path& path, const std::filesystem::path& scrolled, Clock& time, Heads& heads)
{
    const Date now = midday();
    // Slot -1 stands for somebody who has no place on the shelf.
    const std::vector<HistoryEntry> answers {
        sample(-1, now - 60, Kind::friendRequest("@mira")),
        sample(1, now - 300, Kind::togetherInvite("кофе")),
        sample(3, now - 600, Kind::roomKnock("вечер")),
    };
    const auto rows = historyRows(now);
    auto panel = HistoryPanelView::create();
    auto host = around(*panel);
    host->contentView().addSubview(panel);
    // The panel gets the same midday `now` that dated the entries, so ages come out alike at
    // whatever hour the tool runs: the first row is 120 s old. The set holds the ids of the first
    // three rows.
    panel->configure(answers, rows, { rows[0].id, rows[1].id, rows[2].id }, now, heads.slot(), heads.entry());
    panel->show({ 20, 20 });
    time.run(1.2);
    bool ok = write(path, *host);
    panel->scroll()->scrollToPoint({ 0, 160 });
    time.run(0.1);
    // write() stands before `ok`, so the scrolled picture is drawn even when the first one failed.
    return write(scrolled, *host) && ok;
}

bool unread(const std::filesystem::path& path, Clock& time, Heads& heads)
{
    const Date now = systemDate();
    // sample() would call every slot used here "Мира", so the name is replaced after the entry is
    // made.
    auto other = [&](const char* name, int64_t slot, Date ts, Kind kind) {
        auto e = sample(slot, ts, std::move(kind));
        e.name = name;
        return e;
    };
    const std::vector<HistoryEntry> answers { other("Лёша", 7, now - 200, Kind::roomKnock()) };
    const std::vector<HistoryEntry> entries {
        other("Мира", 6, now - 300, Kind::bubble("ты где? 👀")),
        other("Мира", 6, now - 900, Kind::reaction("❤️")),
        other("Мира", 6, now - 1800, Kind::statusChanged("🎧", "слушает lo-fi")),
        other("Костя", 8, now - 4000, Kind::gesture("🤜", "кулачок")),
        other("Костя", 8, now - 5000, Kind::appeared()),
    };
    auto panel = UnreadPanelView::create();
    (void)panel->configure(answers, entries, now, heads.entry());
    // around() reads the panel's frame, so the window is made after configure() and fits the size
    // the panel has by then.
    auto host = around(*panel);
    host->contentView().addSubview(panel);
    panel->show({ 20, 20 });
    time.run(1.2);
    return write(path, *host);
}

bool settings(const std::filesystem::path& path, Clock& time)
{
    // Two fields are set by hand; the others keep the defaults of AppSettings.
    AppSettings stored;
    stored.quietHours = true;
    stored.systemNotifications = false;
    auto view = SettingsView::create();
    view->configure(stored);
    auto host = around(*view);
    host->contentView().addSubview(view);
    view->show({ 20, 20 });
    time.run(1.2);
    return write(path, *host);
}

bool composer(const std::filesystem::path& path, Clock& time, const std::optional<OwnerNowStatus>& status,
    bool editMood)
{
    auto view = NowComposerView::create();
    // A provisional window, in which the composer lays itself out and takes its click; its final
    // height is not known yet.
    auto host = window({ 868, 560 });
    host->contentView().addSubview(view);
    view->show({ 20, 20 }, status, 500);
    time.run(1.0);
    if (editMood) {
        for (const auto& control : view->interactive()) {
            auto* chip = dynamic_cast<NowPresetChip*>(control.get());
            // Other kinds of control give a null chip and are passed over. The left edge must be
            // at 14 + 2 × 272 = 558 or further right, which leaves out active chips standing
            // before that; the first match is clicked and the search ends.
            if (chip && chip->isActive() && chip->frame().minX() >= 14 + 2 * 272) {
                host->click(chip->convertPointToView(chip->bounds().center(), nullptr));
                break;
            }
        }
        time.run(0.4);
    }
    // The picture is as tall as the composer turned out.
    auto fitted = window({ 868, view->frame().height() + 40 });
    view->removeFromSuperview();
    fitted->contentView().addSubview(view);
    view->setFrameOrigin({ 20, 20 });
    time.run(0.2);
    return write(path, *fitted);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: panels-sheet [output-directory]\n");
        return 2;
    }
    const std::filesystem::path directory = argc == 2 ? argv[1] : "out/panels-sheet";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        std::fprintf(stderr, "panels-sheet: %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }

    // Clock comes before Heads, so the shelf scene is made with the virtual queue installed and is
    // released before that queue is taken away.
    Clock time;
    Heads heads;
    bool ok = true;
    // `&=` evaluates its right side even when `ok` is already false, so one failed picture does
    // not stop the rest; it shows in the exit code, 1.
    ok &= history(directory / "history.png", directory / "history-scrolled.png", time, heads);
    ok &= unread(directory / "unread.png", time, heads);
    ok &= settings(directory / "settings.png", time);
    ok &= composer(directory / "now-empty.png", time, std::nullopt, false);
    ok &= composer(directory / "now.png", time,
        OwnerNowStatus(OwnerNowElement("working", "пишу отчёт 📊"), OwnerNowElement("do_not_disturb"),
            OwnerNowElement("inspired", "вдохновение ✨"), OwnerNowElement("open_to_chat"),
            OwnerNowElement("cafe")),
        true);
    return ok ? 0 : 1;
}
