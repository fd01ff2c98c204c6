#include "net/SessionManager.h"

#include "net/NetTestSupport.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace vidar;
using test::Fault;
using test::HttpReply;

// A store that counts what it is asked, over a real session.json.
class CountingStore final : public TokenStore {
public:
    explicit CountingStore(std::filesystem::path file)
        : m_file(std::move(file))
    {
    }
    std::optional<StoredSession> load() override { return m_file.load(); }
    void save(const StoredSession& session) override
    {
        ++saves;
        m_file.save(session);
    }
    void wipe() override
    {
        ++wipes;
        m_file.wipe();
    }

    int saves { 0 };
    int wipes { 0 };

private:
    FileTokenStore m_file;
};

class SessionManagerTest : public test::LoopbackTest {
protected:
    using LoopbackServerTokens = test::LoopbackServer::Tokens;

    std::shared_ptr<SessionManager> makeManager(
        std::optional<SessionManager::Credentials> credentials = std::nullopt)
    {
        auto owned = std::make_unique<CountingStore>(file);
        store = owned.get();
        auto manager = SessionManager::create(api, std::move(owned), std::move(credentials), device);
        manager->attach(*api);
        return manager;
    }
    void storeSession(const LoopbackServerTokens& tokens)
    {
        FileTokenStore(file).save({ .accessToken = tokens.accessToken,
            .refreshToken = tokens.refreshToken,
            .accountId = tokens.accountId,
            .deviceId = tokens.deviceId });
    }

    test::TempDir temp;
    std::filesystem::path file { temp.path() / "session.json" };
    WireDeviceInfo device { .platform = "macos", .name = "Test Host" };
    CountingStore* store { nullptr };
};

TEST_F(SessionManagerTest, ARestoredSessionAnswersWithoutSendingAnything)
{
    const auto id = server.addAccount("a@b", "pw");
    auto tokens = server.signIn(id);
    storeSession(tokens);
    auto manager = makeManager();
    EXPECT_TRUE(manager->hasSession());
    EXPECT_EQ(manager->currentAccess(), tokens.accessToken);
    EXPECT_EQ(manager->deviceId(), tokens.deviceId);
    auto account = run(manager->ensureSession());
    ASSERT_TRUE(account);
    EXPECT_EQ(*account, id);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SessionManagerTest, WithoutSessionOrCredentialsThereIsNothingToDo)
{
    auto manager = makeManager();
    auto account = run(manager->ensureSession());
    ASSERT_FALSE(account);
    EXPECT_EQ(
        std::get<SessionManager::SessionError>(account.error()), SessionManager::SessionError::noCredentials);
    EXPECT_FALSE(run(manager->refresh()));
    EXPECT_FALSE(run(manager->forceRelogin()));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SessionManagerTest, RegistersANewAccountAndStoresTheSession)
{
    auto manager
        = makeManager(SessionManager::Credentials { .email = " Mixed@Case.com ", .password = "p w" });
    auto account = run(manager->ensureSession());
    ASSERT_TRUE(account);
    EXPECT_TRUE(manager->hasSession());
    EXPECT_FALSE(manager->needsRelogin());
    auto requests = server.requests("POST", "/v1/auth/register");
    ASSERT_EQ(requests.size(), 1u);
    // Sent exactly as given, with the device as a nested object.
    EXPECT_EQ(requests[0].jsonBody(),
        nlohmann::json::parse(
            R"({"email":" Mixed@Case.com ","password":"p w","device":{"platform":"macos","name":"Test Host"}})"));
    EXPECT_TRUE(server.requests("POST", "/v1/auth/login").empty());
    EXPECT_EQ(FileTokenStore(file).load()->accountId, *account);
    EXPECT_EQ(FileTokenStore(file).load()->accessToken, manager->currentAccess());
}

TEST_F(SessionManagerTest, EmailTakenTurnsIntoOneLoginWithTheSameValues)
{
    const auto id = server.addAccount("a@b", "pw");
    auto manager = makeManager();
    auto account = run(manager->authenticate("a@b", "pw"));
    ASSERT_TRUE(account) << account.error().description();
    EXPECT_EQ(*account, id);
    auto logins = server.requests("POST", "/v1/auth/login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].jsonBody(), server.requests("POST", "/v1/auth/register").at(0).jsonBody());
}

TEST_F(SessionManagerTest, SignInFailuresAreReportedAsTheServerGaveThem)
{
    struct Case {
        std::string name;
        std::optional<HttpReply> registerReply;
        std::string password;
        std::string code;
        int logins;
    };
    const Case cases[] = {
        { "conflict with another code", HttpReply::error(409, "handle_taken"), "pw", "handle_taken", 0 },
        { "email taken with a 400", HttpReply::error(400, "email_taken"), "pw", "", 1 },
        { "login refused", std::nullopt, "wrong", "invalid_credentials", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LoopbackServer own;
        own.addAccount("a@b", "pw");
        auto client = ApiClient::create(*Url::parse(own.baseURL()));
        test::TempDir dir;
        auto manager = SessionManager::create(
            client, std::make_unique<FileTokenStore>(dir.path() / "s.json"), std::nullopt, device);
        if (c.registerReply)
            own.failNext("POST", "/v1/auth/register", Fault::answer(*c.registerReply));
        auto account = run(manager->authenticate("a@b", c.password));
        EXPECT_EQ(own.requests("POST", "/v1/auth/login").size(), static_cast<size_t>(c.logins));
        if (c.code.empty()) {
            EXPECT_TRUE(account);
            continue;
        }
        ASSERT_FALSE(account);
        ASSERT_NE(account.error().apiError(), nullptr);
        EXPECT_EQ(account.error().apiError()->code, c.code);
        EXPECT_FALSE(manager->hasSession());
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "s.json"));
    }
}

TEST_F(SessionManagerTest, ConcurrentRefreshesShareOneRequestAndAnswer)
{
    const auto id = server.addAccount("a@b", "pw");
    storeSession(server.signIn(id));
    auto manager = makeManager();
    server.failNext("POST", "/v1/auth/token", Fault::delay(0.2));
    std::vector<core::Task<bool>> refreshes;
    for (int i = 0; i < 3; ++i) {
        refreshes.push_back(manager->refresh());
        refreshes.back().start();
    }
    ASSERT_TRUE(time.queue.runUntil(
        [&] { return std::all_of(refreshes.begin(), refreshes.end(), [](auto& t) { return t.isDone(); }); },
        test::kPatience));
    for (auto& refresh : refreshes)
        EXPECT_TRUE(refresh.result());
    EXPECT_EQ(server.requests("POST", "/v1/auth/token").size(), 1u);
    EXPECT_TRUE(server.isValidAccess(*manager->currentAccess()));
    EXPECT_EQ(FileTokenStore(file).load()->accessToken, manager->currentAccess());
    // Once it has finished, the next refresh is a new request with the new refresh token.
    EXPECT_TRUE(run(manager->refresh()));
    EXPECT_EQ(server.requests("POST", "/v1/auth/token").size(), 2u);
}

TEST_F(SessionManagerTest, ExpiredTokensOfConcurrentRequestsAreRefreshedOnceAndEveryRequestRepeated)
{
    const auto id = server.addAccount("a@b", "pw");
    storeSession(server.signIn(id));
    auto manager = makeManager();
    server.expireAccessTokens();
    // The refresh answers late, so that every expired answer meets it still in flight.
    server.failNext("POST", "/v1/auth/token", Fault::delay(0.3));
    std::vector<core::Task<NetResult<WireAckOut>>> acks;
    for (int i = 1; i <= 4; ++i) {
        acks.push_back(api->ackInbox(i));
        acks.back().start();
    }
    ASSERT_TRUE(time.queue.runUntil(
        [&] { return std::all_of(acks.begin(), acks.end(), [](auto& t) { return t.isDone(); }); },
        test::kPatience));
    // The service answers the highest cursor acknowledged so far, and the repeats may reach it in any
    // order: each answer is at least its own cursor.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(acks[i].result()) << acks[i].result().error().description();
        EXPECT_GE(acks[i].result()->cursor, i + 1);
    }
    EXPECT_EQ(server.requests("POST", "/v1/auth/token").size(), 1u);
    const auto ackRequests = server.requests("POST", "/v1/inbox/ack");
    EXPECT_EQ(ackRequests.size(), 8u);
    // Each acknowledgement went out twice: expired, then repeated.
    for (int seq = 1; seq <= 4; ++seq) {
        SCOPED_TRACE(seq);
        EXPECT_EQ(std::ranges::count_if(ackRequests,
                      [&](const auto& request) { return request.jsonBody().value("seq", -1) == seq; }),
            2);
    }
    // The four repeats went out with the one new token.
    int withNewToken = 0;
    for (const auto& request : server.requests("POST", "/v1/inbox/ack"))
        withNewToken += request.header("Authorization") == "Bearer " + *manager->currentAccess() ? 1 : 0;
    EXPECT_EQ(withNewToken, 4);
}

TEST_F(SessionManagerTest, ARejectedRefreshTokenDropsTheSessionOnlyForTheReloginCodes)
{
    struct Case {
        std::string name;
        Fault fault;
        bool dropped;
    };
    const Case cases[] = {
        { "401 invalid_grant", Fault::answer(HttpReply::error(401, "invalid_grant")), true },
        { "401 refresh_reused", Fault::answer(HttpReply::error(401, "refresh_reused")), true },
        { "401 unauthorized", Fault::answer(HttpReply::error(401, "unauthorized")), true },
        { "401 other", Fault::answer(HttpReply::error(401, "token_expired")), false },
        { "400 invalid_grant", Fault::answer(HttpReply::error(400, "invalid_grant")), false },
        { "transport", Fault::drop(), false },
        { "undecodable", Fault::answer(HttpReply::json({ { "accessToken", 1 } })), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id = server.addAccount(c.name + "@b", "pw");
        const auto tokens = server.signIn(id);
        storeSession(tokens);
        auto manager = makeManager();
        // curl sends a request again, once, when a kept-alive connection closes before any answer.
        server.failNext("POST", "/v1/auth/token", c.fault, c.fault.dropSocket ? 2 : 1);
        EXPECT_FALSE(run(manager->refresh()));
        EXPECT_EQ(manager->hasSession(), !c.dropped);
        EXPECT_EQ(manager->needsRelogin(), c.dropped);
        EXPECT_EQ(FileTokenStore(file).load().has_value(), !c.dropped);
        if (!c.dropped) {
            EXPECT_EQ(manager->currentAccess(), tokens.accessToken);
        }
    }
}

TEST_F(SessionManagerTest, ARefreshAnswerForASessionThatWasReplacedMeanwhileIsDropped)
{
    const auto id = server.addAccount("a@b", "pw");
    storeSession(server.signIn(id));
    auto manager = makeManager(SessionManager::Credentials { .email = "a@b", .password = "pw" });
    server.failNext("POST", "/v1/auth/token", Fault::delay(0.3));
    auto refresh = manager->refresh();
    refresh.start();
    // Meanwhile the owner signs in again: a new session with tokens of its own.
    ASSERT_TRUE(run(manager->forceRelogin()));
    const auto newAccess = manager->currentAccess();
    ASSERT_TRUE(time.queue.runUntil([&] { return refresh.isDone(); }, test::kPatience));
    EXPECT_FALSE(refresh.result());
    EXPECT_EQ(manager->currentAccess(), newAccess);
    EXPECT_EQ(FileTokenStore(file).load()->accessToken, newAccess);
}

TEST_F(SessionManagerTest, ForceReloginWithRefusedCredentialsLeavesNoSession)
{
    const auto id = server.addAccount("a@b", "pw");
    storeSession(server.signIn(id));
    auto manager = makeManager(SessionManager::Credentials { .email = "a@b", .password = "wrong" });
    EXPECT_FALSE(run(manager->forceRelogin()));
    EXPECT_FALSE(manager->hasSession());
    EXPECT_TRUE(manager->needsRelogin());
    EXPECT_FALSE(std::filesystem::exists(file));

    // Without credentials a held session stays.
    storeSession(server.signIn(id));
    auto keeps = makeManager();
    EXPECT_FALSE(run(keeps->forceRelogin()));
    EXPECT_TRUE(keeps->hasSession());
}

TEST_F(SessionManagerTest, ForgetLocallyKeepsTheSessionInMemoryAndNeverWritesItToTheStoreAgain)
{
    const auto id = server.addAccount("a@b", "pw");
    const auto tokens = server.signIn(id);
    storeSession(tokens);
    auto manager = makeManager();
    manager->forgetLocally();
    EXPECT_TRUE(manager->hasSession());
    EXPECT_EQ(manager->currentAccess(), tokens.accessToken);
    EXPECT_TRUE(manager->needsRelogin());
    EXPECT_FALSE(std::filesystem::exists(file));
    // A new manager on the same store starts signed out.
    EXPECT_FALSE(SessionManager::create(api, std::make_unique<FileTokenStore>(file), std::nullopt, device)
                     ->hasSession());

    // A refresh still renews the tokens in memory, but writes nothing.
    EXPECT_TRUE(run(manager->refresh()));
    EXPECT_NE(manager->currentAccess(), tokens.accessToken);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(store->saves, 0);

    // The logout after it is still authorised.
    ASSERT_TRUE(run(api->logout()));
    EXPECT_EQ(server.requests("POST", "/v1/auth/logout").at(0).header("Authorization"),
        "Bearer " + *manager->currentAccess());
}

TEST_F(SessionManagerTest, ASignInAfterForgettingLocallyIsSavedAndSoAreItsRefreshes)
{
    const auto id = server.addAccount("a@b", "pw");
    storeSession(server.signIn(id));
    auto manager = makeManager();
    manager->forgetLocally();

    auto account = run(manager->authenticate("a@b", "pw"));
    ASSERT_TRUE(account);
    EXPECT_EQ(*account, id);
    EXPECT_FALSE(manager->needsRelogin());
    EXPECT_EQ(store->saves, 1);
    auto saved = FileTokenStore(file).load();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->accessToken, manager->currentAccess());

    EXPECT_TRUE(run(manager->refresh()));
    EXPECT_EQ(store->saves, 2);
    saved = FileTokenStore(file).load();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->accessToken, manager->currentAccess());
}

TEST_F(SessionManagerTest, SignOutDropsTheSessionEvenWhenTheLogoutFails)
{
    const auto id = server.addAccount("a@b", "pw");
    storeSession(server.signIn(id));
    auto manager = makeManager();
    server.failNext("POST", "/v1/auth/logout", Fault::answer(HttpReply::error(500, "boom")));
    run(manager->signOut());
    EXPECT_FALSE(manager->hasSession());
    EXPECT_TRUE(manager->needsRelogin());
    EXPECT_FALSE(std::filesystem::exists(file));
    auto logout = server.requests("POST", "/v1/auth/logout");
    ASSERT_EQ(logout.size(), 1u);
    EXPECT_EQ(logout[0].body, "{}");
}

TEST_F(SessionManagerTest, TheHooksHoldTheManagerWeakly)
{
    const auto id = server.addAccount("a@b", "pw");
    storeSession(server.signIn(id));
    {
        auto manager = makeManager();
        ASSERT_TRUE(run(api->health()));
        EXPECT_TRUE(server.requests("GET", "/v1/health").at(0).header("Authorization").has_value());
    }
    server.clearLog();
    server.failNext("GET", "/v1/health", Fault::answer(HttpReply::error(401, "token_expired")));
    auto answer = run(api->health());
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().apiError()->code, "token_expired");
    EXPECT_EQ(server.requests("GET", "/v1/health").at(0).header("Authorization"), std::nullopt);
    EXPECT_TRUE(server.requests("POST", "/v1/auth/token").empty());
}

} // namespace
