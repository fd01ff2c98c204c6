/*
 * Carries out a sign-out: the texts of its alerts, the removal of the account's files, the
 * environment for the restarted program and the order of the steps. Saving stops first, then files
 * are wiped, the live side signs out, files are wiped again and the program relaunches. The steps
 * come in as callbacks, and an empty one is skipped.
 */
#include "app/SignOut.h"

#include "core/MainQueue.h"
#include "core/StoredFile.h"
#include "kit/services/AlertPresenter.h"
#include "net/BackendConfig.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace vidar::SignOut {

// Built on first use and kept until exit, so the reference stays valid for callers.
const kit::Alert& confirmation()
{
    static const kit::Alert alert {
        .style = kit::Alert::Style::warning,
        .messageText = "Выйти из аккаунта?",
        .informativeText = "Приложение перезапустится и попросит войти заново.\n"
                           "Полка, история и список друзей этого аккаунта будут стёрты с этого компьютера.",
        .buttons = { "Выйти", "Отмена" },
    };
    return alert;
}

kit::Alert relaunchFailure(const std::string& reason)
{
    return kit::Alert {
        .style = kit::Alert::Style::warning,
        .messageText = "Не удалось перезапустить Vidar",
        .informativeText
        = "Из аккаунта вы вышли, данные стёрты — осталось запустить приложение заново.\n" + reason,
        .buttons = { "Выйти из Vidar" },
    };
}

// Can be run repeatedly: removing a file that is not there is no error, and a failed removal does
// not keep the rest from being tried. A name without a location is skipped.
void wipeAccountFiles(const BackendConfig& config)
{
    for (const auto name : accountFiles) {
        if (const auto location = config.persistFileURL(name)) {
            std::error_code ignored;
            std::filesystem::remove(*location, ignored);
            // What loading and saving leave beside a file is the account's data as much as the file:
            // entries set aside with friends' texts, copies of unreadable files, interrupted saves.
            for (const auto& side : core::StoredFile::sideFiles(*location))
                std::filesystem::remove(side, ignored);
        }
    }
}

LaunchEnvironment::Environment relaunchEnvironment(const LaunchEnvironment::Environment& current)
{
    static constexpr std::string_view kDropped[] = {
        "VIDAR_EMAIL",
        "VIDAR_PASSWORD",
        "VIDAR_INVITE",
        "VIDAR_FRIEND",
        "VIDAR_REPRISE",
        "VIDAR_OWNER",
    };
    // Works on a copy and leaves the caller's environment as it was. Variables outside the list,
    // VIDAR_CARDS for one, carry over to the new process.
    auto environment = current;
    for (const auto name : kDropped)
        environment.erase(std::string(name));
    return environment;
}

void run(Steps steps)
{
    if (steps.stopPersisting)
        steps.stopPersisting();
    // The steps are shared because the finishing callback may run after this block has returned
    // and must still find them.
    core::MainQueue::main().async([steps = std::make_shared<Steps>(std::move(steps))] {
        if (steps->wipe)
            steps->wipe();
        // The second wipe removes whatever was written while the live side was signing out. It has
        // to come before the relaunch, or the new process could load it.
        auto finish = [steps] {
            if (steps->wipe)
                steps->wipe();
            if (steps->relaunch)
                steps->relaunch();
        };
        // With a live side, the relaunch waits until it calls the callback; without one, finishing
        // follows at once.
        if (steps->signOutLive)
            steps->signOutLive(finish);
        else
            finish();
    });
}

} // namespace vidar::SignOut
