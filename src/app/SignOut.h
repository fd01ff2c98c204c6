#pragma once

#include "app/LaunchEnvironment.h"

#include <array>
#include <functional>
#include <string_view>

namespace kit {
struct Alert;
}

namespace vidar {

struct BackendConfig;

// Signing out of the live account: nothing of the account is left on the machine and the program
// starts afresh at the sign-in window.
namespace SignOut {

// The account's state files, deleted in this order.
inline constexpr std::array<std::string_view, 5> accountFiles { "profile.json", "history.json",
    "identity.json", "inbox-cursor.json", "session.json" };

// The confirmation asked before anything happens; "Выйти" is the first button.
const kit::Alert& confirmation();
// Shown when the new instance could not be started; `reason` is the error's description.
kit::Alert relaunchFailure(const std::string& reason);

// Deletes each account file where the configuration puts it, with what the stores leave beside it
// (core::StoredFile::sideFiles); a missing file, or one that cannot be deleted, is skipped. The program
// keeps no cache of responses, so there is nothing else to remove.
void wipeAccountFiles(const BackendConfig&);

// The environment of the relaunched instance: the whole current one less the development credentials
// (so the new run cannot sign in by itself and shows the sign-in window) and the development triggers
// (so it repeats none of their actions on the fresh account).
LaunchEnvironment::Environment relaunchEnvironment(const LaunchEnvironment::Environment& current);

// The teardown, once the owner has confirmed: every store stops writing at once; in a later turn of
// the main queue the files are deleted, the live session is torn down, and when it has returned the
// files are deleted again (whatever was written meanwhile) and the program relaunches.
struct Steps {
    std::function<void()> stopPersisting;
    std::function<void()> wipe;
    // Ends the live session and calls `done`; none without a live adapter.
    std::function<void(std::function<void()> done)> signOutLive;
    std::function<void()> relaunch;
};
void run(Steps steps);

} // namespace SignOut

} // namespace vidar
