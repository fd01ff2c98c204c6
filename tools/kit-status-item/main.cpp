// kit-status-item [screenshot.png]
//
// Puts the status item (the "person.2" symbol, described as "Vidar") into the desktop's tray with a
// menu shaped like the program's: a toggle whose title follows the state, a check item, submenus
// with checked values, a submenu rebuilt each time it opens, sections and a hidden entry. Choices
// print one line each. It runs until "Выйти из Vidar" is chosen; with a file, SIGUSR1 writes a
// screenshot of the whole display there and quits (open the menu first to have it in the picture). Needs
// DISPLAY and a tray: a StatusNotifierItem host on the session bus, or an XEmbed system tray (trayer,
// stalonetray), where the item falls back to a GTK status icon.

#include "kit/Snapshot.h"
#include "kit/gtk/AppIndicatorStatusItem.h"
#include "kit/gtk/GlibMainQueue.h"
#include "kit/gtk/GtkDesktop.h"
#include "kit/gtk/UnixSignalEvents.h"
#include "kit/gtk/X11Capture.h"
#include "kit/services/Menu.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using kit::Menu;
using kit::MenuItem;

// The menu's handlers hold this by reference, so it must outlive the menu; main declares it ahead
// of the block that owns the status item.
struct DemoState {
    bool shelfVisible { true };
    bool compact { false };
    double timescale { 10 };
    std::string activity { "working" };
    bool dnd { false };
};

std::shared_ptr<MenuItem> item(const char* title, std::function<void(MenuItem&)> action = {})
{
    return MenuItem::create(title, std::move(action));
}

// Builds the fixed entries once and leaves whatever depends on the state to the onNeedsUpdate
// callbacks, which run when a menu opens. Both arguments are captured by reference and must
// outlive the returned menu.
std::shared_ptr<Menu> buildMenu(DemoState& state, kit::GlibMainQueue& queue)
{
    auto menu = Menu::create();
    // The handler only flips the flag; refresh below sets the title at the next opening. The title
    // given here matches the flag's starting value, true.
    auto toggle = item("Скрыть полку", [&state](MenuItem&) {
        state.shelfVisible = !state.shelfVisible;
        std::printf("[status] полка %s\n", state.shelfVisible ? "показана" : "скрыта");
    });
    auto compact = item("Компактный режим");
    // Working through sender spares the handler a shared pointer to its own entry, which would
    // keep the entry alive for good. The mark is set here because refresh touches only entries
    // that hold a double.
    compact->setAction([&state](MenuItem& sender) {
        state.compact = !state.compact;
        sender.setState(state.compact ? MenuItem::State::on : MenuItem::State::off);
        std::printf("[status] компактный режим %s\n", state.compact ? "вкл" : "выкл");
    });
    auto positions = Menu::create();
    for (const char* title :
        { "Снизу по центру", "Снизу слева", "Снизу справа", "Сверху слева", "Сверху справа" })
        positions->addItem(
            item(title, [](MenuItem& sender) { std::printf("[status] %s\n", sender.title().c_str()); }));
    auto position = item("Положение");
    position->setSubmenu(positions);

    auto status = Menu::create();
    status->onNeedsUpdate = [&state](Menu& opened) {
        // Without this, each opening would append another copy of the entries.
        opened.removeAllItems();
        for (const auto& [key, title] :
            { std::pair { "working", "💻 Работаю" }, { "eating", "🍜 Ем" }, { "sleeping", "😴 Сплю" } }) {
            auto entry = item(title, [&state](MenuItem& sender) {
                // "activity:" is nine characters long, so "activity:eating" leaves "eating".
                // std::get throws if the entry holds another type, so the object set below must
                // stay a string, and a changed prefix needs a changed offset.
                state.activity = std::get<std::string>(sender.representedObject()).substr(9);
                std::printf("[status] статус %s\n", state.activity.c_str());
            });
            entry->setRepresentedObject(std::string("activity:") + key);
            // Compares text, not pointers. After the entry that clears the activity, the string is
            // empty and equals none of the keys, so no activity is checked.
            entry->setState(state.activity == key ? MenuItem::State::on : MenuItem::State::off);
            opened.addItem(entry);
        }
        opened.addItem(MenuItem::separator());
        // No mark is set in the handler: the entry is made anew from the flag at the next opening.
        auto dnd = item("Не беспокоить", [&state](MenuItem&) { state.dnd = !state.dnd; });
        dnd->setState(state.dnd ? MenuItem::State::on : MenuItem::State::off);
        opened.addItem(dnd);
        opened.addItem(item("Снять статус", [&state](MenuItem&) { state.activity.clear(); }));
    };
    auto statusItem = item("Статус");
    statusItem->setSubmenu(status);

    auto scales = Menu::create();
    for (const auto& [scale, title] :
        { std::pair { 1.0, "1× (реальное время)" }, { 10.0, "10×" }, { 60.0, "60× (минута в секунду)" } }) {
        auto entry = item(title, [&state](MenuItem& sender) {
            state.timescale = std::get<double>(sender.representedObject());
            std::printf("[status] timescale=%.0f\n", state.timescale);
        });
        // Holding a double is what marks an entry as a time scale for refresh, so other entries
        // must not carry one.
        entry->setRepresentedObject(scale);
        scales->addItem(entry);
    }
    auto mock = item("Мок-жизнь");
    mock->setSubmenu(scales);

    auto signOut = item("Выйти из аккаунта…");
    signOut->setHidden(true);

    menu->addItem(toggle);
    menu->addItem(compact);
    menu->addItem(position);
    menu->addItem(MenuItem::separator());
    menu->addItem(statusItem);
    menu->addItem(MenuItem::separator());
    menu->addItem(mock);
    menu->addItem(item("Тик-луп (debug)"));
    menu->addItem(MenuItem::separator());
    menu->addItem(
        item("Входящий together-инвайт (debug)", [](MenuItem&) { std::printf("[status] инвайт\n"); }));
    menu->addItem(item("Онбординг заново (debug)", [](MenuItem&) { std::printf("[status] онбординг\n"); }));
    menu->addItem(MenuItem::separator());
    menu->addItem(signOut);
    // Quitting the queue makes run() in main return, so the clean-up after the loop still happens.
    menu->addItem(MenuItem::create(
        "Выйти из Vidar", [&queue](MenuItem&) { queue.quit(); }, "q"));

    // Serves two menus: in the top one no entry holds a double, so only the toggle's title
    // changes, while in the scales menu the marks are set. Exact comparison of doubles works
    // because the handler copies the entry's own value: at 10, only "10×" is on. The toggle is
    // captured as a shared pointer, which makes no cycle, since its own handler refers only to the
    // state.
    auto refresh = [&state, toggle](Menu& opened) {
        toggle->setTitle(state.shelfVisible ? "Скрыть полку" : "Показать полку");
        for (const auto& entry : opened.items()) {
            if (const double* value = std::get_if<double>(&entry->representedObject()))
                entry->setState(*value == state.timescale ? MenuItem::State::on : MenuItem::State::off);
        }
    };
    menu->onNeedsUpdate = refresh;
    scales->onNeedsUpdate = refresh;
    return menu;
}

} // namespace

int main(int argc, char** argv)
{
    // Line buffering shows each message at once even when stdout is a pipe or a file, which would
    // otherwise usually be buffered in larger blocks.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::optional<std::filesystem::path> screenshot
        = argc > 1 ? std::optional<std::filesystem::path>(argv[1]) : std::nullopt;

    kit::GlibMainQueue queue;
    core::MainQueue::setMain(&queue);
    auto desktop = kit::GtkDesktop::open();
    if (!desktop) {
        std::fprintf(stderr, "%s\n", desktop.error().c_str());
        return 1;
    }
    (*desktop)->installAsCurrent();

    // The process id keeps the icon folders of two running copies apart: process 4242 gets
    // kit-status-item-4242.
    const auto iconDirectory
        = std::filesystem::temp_directory_path() / ("kit-status-item-" + std::to_string(::getpid()));
    DemoState state;
    int status = 0;
    kit::UnixSignalEvents signals(queue);
    {
        // The enclosing block ends the status item's life before its icon folder is deleted and
        // the main queue is unset.
        kit::AppIndicatorStatusItem statusItem("vidar-status-item-demo", iconDirectory);
        statusItem.setMenu(buildMenu(state, queue));
        statusItem.setSymbol("person.2", "Vidar");
        std::printf("[status] значок в трее; меню открывается щелчком\n");

        // Declared outside the if so that the watch lasts through queue.run(); being declared
        // after the status item, it is also destroyed before it.
        std::unique_ptr<kit::SignalWatch> snap;
        if (screenshot) {
            // The handler captures locals by reference, which holds because the watch ends with
            // this block. Every branch reaches quit(), so a failed picture ends the run too, with
            // status carrying the 1 out as the exit code.
            auto watch = signals.watch(SIGUSR1, [&] {
                (*desktop)->sync();
                auto image = kit::captureScreen((*desktop)->xdisplay());
                if (!image) {
                    std::fprintf(stderr, "[status] снимок не снят: %s\n", image.error().c_str());
                    status = 1;
                } else if (auto written = kit::writePNG(*image, *screenshot); !written) {
                    std::fprintf(stderr, "[status] снимок не записан: %s\n", written.error().message.c_str());
                    status = 1;
                } else {
                    std::printf("[status] снимок: %s\n", screenshot->c_str());
                }
                queue.quit();
            });
            if (!watch) {
                std::fprintf(stderr, "%s\n", watch.error().c_str());
                return 1;
            }
            snap = std::move(*watch);
            std::printf(
                "[status] SIGUSR1 (kill -USR1 %d) пишет снимок экрана\n", static_cast<int>(::getpid()));
        }
        queue.run();
    }
    std::error_code error;
    // The error_code overload reports failure without throwing, and the result is ignored: a
    // folder left behind does not change the exit status.
    std::filesystem::remove_all(iconDirectory, error);
    // Drops the global pointer before the local queue it refers to is destroyed.
    core::MainQueue::setMain(nullptr);
    return status;
}
