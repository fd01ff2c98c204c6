/*
 * Checks the sign-out sequence, the deletion of account files, the environment handed to the
 * relaunch and the confirmation's text. The sequence runs on recorded steps instead of real ones:
 * each adds its name to a shared list, and the main queue is drained by hand to show what happens
 * at once and what waits for the next turn. The file tests use real files in a temporary state
 * directory and compare what goes with what stays.
 */
#include "app/SignOut.h"

#include "kit/services/AlertPresenter.h"
#include "net/BackendConfig.h"
#include "support/TestOutput.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace SignOut = vidar::SignOut;

class SignOutTest : public test::VirtualTimeTest {
protected:
    // Every step records itself; the live sign-out answers only when the test lets it.
    SignOut::Steps recordingSteps(bool live)
    {
        // The steps capture the fixture, so they must not run after it is gone. With signOutLive
        // left null they describe a launch without a live adapter.
        SignOut::Steps steps {
            .stopPersisting = [this] { order.push_back("stopPersisting"); },
            .wipe = [this] { order.push_back("wipe"); },
            .signOutLive = nullptr,
            .relaunch = [this] { order.push_back("relaunch"); },
        };
        if (live) {
            // Keeps the completion instead of calling it, so the test can look at the order while
            // the sign-out is still unanswered.
            steps.signOutLive = [this](std::function<void()> done) {
                order.push_back("signOut");
                liveDone = std::move(done);
            };
        }
        return steps;
    }

    std::vector<std::string> order;
    std::function<void()> liveDone;
};

TEST_F(SignOutTest, StoresStopFirstAndTheFilesGoBeforeAndAfterTheLiveSignOut)
{
    SignOut::run(recordingSteps(true));
    // The stores stop writing at once; the rest waits for the next turn of the main queue.
    EXPECT_EQ(order, (std::vector<std::string> { "stopPersisting" }));
    time.queue.drain();
    EXPECT_EQ(order, (std::vector<std::string> { "stopPersisting", "wipe", "signOut" }));
    // Calling an empty std::function throws, so the test stops here if the live step never handed
    // over its completion.
    ASSERT_TRUE(liveDone);
    liveDone();
    // Only the answer lets the sequence go on: the files are wiped a second time, and the relaunch
    // comes last.
    EXPECT_EQ(order, (std::vector<std::string> { "stopPersisting", "wipe", "signOut", "wipe", "relaunch" }));
}

TEST_F(SignOutTest, WithoutALiveAdapterTheTeardownGoesStraightToTheRelaunch)
{
    SignOut::run(recordingSteps(false));
    time.queue.drain();
    // Both wipes still run, now back to back in a single drain, because there is no answer to wait
    // for.
    EXPECT_EQ(order, (std::vector<std::string> { "stopPersisting", "wipe", "wipe", "relaunch" }));
}

TEST(SignOutFiles, TheFiveAccountFilesAreDeletedFromTheStateDirectoryAndOthersStay)
{
    test::TempDir dir { "vidar-signout" };
    const auto config = vidar::BackendConfig::fromEnvironment(
        { { "VIDAR_BACKEND", "live" }, { "VIDAR_STATE_DIR", dir.path().string() } }, {});
    // inbox-cursor.json was never written: it is skipped.
    for (const char* name : { "profile.json", "history.json", "identity.json", "session.json", "other.json" })
        std::ofstream(dir / name) << "{}";
    SignOut::wipeAccountFiles(config);
    for (const char* name :
        { "profile.json", "history.json", "identity.json", "inbox-cursor.json", "session.json" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(std::filesystem::exists(dir / name));
    }
    // A file outside the account's list survives, so the wipe goes by name and does not empty the
    // directory.
    EXPECT_TRUE(std::filesystem::exists(dir / "other.json"));
}

TEST(SignOutFiles, WhatTheStoresLeftBesideTheAccountFilesGoesWithThem)
{
    test::TempDir dir { "vidar-signout" };
    const auto config = vidar::BackendConfig::fromEnvironment(
        { { "VIDAR_BACKEND", "live" }, { "VIDAR_STATE_DIR", dir.path().string() } }, {});
    // Friends' texts set aside, copies of damaged files (numbered from the second on), interrupted saves.
    const std::vector<std::string> account { "history.json", "history.json.rejected", "history.json.corrupt",
        "history.json.corrupt.2", "history.json.corrupt.12", ".history.json.Xy12Ab", "profile.json.corrupt",
        "profile.json.corrupt.3", ".profile.json.q9W8e7", "session.json.corrupt" };
    // Files of the same folder that are not the account's.
    const std::vector<std::string> others { "other.json", "other.json.corrupt", "history.json.bak",
        "history.json.corrupt.old", ".history.json.tmp" };
    // The temporary stream closes at the end of its statement, so each file is complete on disk
    // before the wipe starts.
    for (const auto& name : account)
        std::ofstream(dir / name) << "{}";
    for (const auto& name : others)
        std::ofstream(dir / name) << "{}";
    // The two lists hold near misses of each other: "history.json.corrupt.12" goes but
    // "history.json.corrupt.old" stays, and ".history.json.Xy12Ab" goes but ".history.json.tmp"
    // stays. Matching on the account file's name as a mere prefix would delete too much.
    SignOut::wipeAccountFiles(config);
    for (const auto& name : account)
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    for (const auto& name : others)
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
}

TEST(SignOutEnvironment, TheRelaunchKeepsEverythingButTheCredentialsAndTheDevelopmentTriggers)
{
    const vidar::LaunchEnvironment::Environment current {
        { "VIDAR_BACKEND", "live" },
        { "VIDAR_STATE_DIR", "/tmp/state dir" },
        { "VIDAR_EMAIL", "owner@example.com" },
        { "VIDAR_PASSWORD", "secret" },
        { "VIDAR_INVITE", "accept:Ab3dEf" },
        { "VIDAR_FRIEND", "accept" },
        { "VIDAR_REPRISE", "1" },
        { "VIDAR_OWNER", "dnd:on" },
        { "VIDAR_ONBOARDING", "1" },
        { "HOME", "/home/owner" },
        { "DISPLAY", ":0" },
    };
    // Six of the eleven variables are dropped. VIDAR_ONBOARDING stays, so the VIDAR_ prefix alone
    // does not decide, and the backend and state directory carry over unchanged.
    EXPECT_EQ(SignOut::relaunchEnvironment(current),
        (vidar::LaunchEnvironment::Environment { { "VIDAR_BACKEND", "live" },
            { "VIDAR_STATE_DIR", "/tmp/state dir" }, { "VIDAR_ONBOARDING", "1" }, { "HOME", "/home/owner" },
            { "DISPLAY", ":0" } }));
}

TEST(SignOutAlert, TheConfirmationNamesTheComputerAndOffersLeaveFirst)
{
    const auto& alert = SignOut::confirmation();
    EXPECT_EQ(alert.messageText, "Выйти из аккаунта?");
    EXPECT_EQ(alert.informativeText,
        "Приложение перезапустится и попросит войти заново.\n"
        "Полка, история и список друзей этого аккаунта будут стёрты с этого компьютера.");
    // The order matters as well as the titles: leaving is the first button, cancelling the second.
    EXPECT_EQ(alert.buttons, (std::vector<std::string> { "Выйти", "Отмена" }));
}

} // namespace
