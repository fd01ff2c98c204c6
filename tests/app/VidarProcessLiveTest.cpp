// The real program in live mode against the loopback backend: the roster and presence on the shelf, the
// sign-in, the inbox across the channel's ends, a stalled socket, the live first run and the sign-out.
#ifdef VIDAR_EXECUTABLE

#include "app/VidarProcess.h"

namespace vidar_process {
namespace {

// The live mode end to end against the loopback backend: a session left by the previous run is restored,
// the roster's names go onto the cards, presence comes from the socket's snapshot, a friend's reaction the
// server pushes plays on that friend's card, and a quit writes the history with it.
TEST_F(VidarProcessTest, TheLiveShelfShowsTheRosterPresenceAndAFriendsReaction)
{
    test::LoopbackServer server;
    const auto [owner, mila] = ownerWithMila(server);
    const auto tokens = server.signIn(owner);
    std::filesystem::create_directories(dir / "state");
    std::filesystem::permissions(dir / "state", std::filesystem::perms::owner_all);
    std::ofstream(dir / "state" / "session.json") << vidar::StoredSession { .accessToken = tokens.accessToken,
        .refreshToken = tokens.refreshToken,
        .accountId = tokens.accountId,
        .deviceId = tokens.deviceId }
                                                         .toJSON();
    std::filesystem::create_directories(dir / "snaps");
    // The reaction plays at once only while the owner is at the computer: an X server left without input
    // for twenty minutes (a long test run) would have the owner away and the reaction collected.
    ASSERT_TRUE(xdotool("mousemove_relative -- 1 1"));

    VidarRun run(dir / "state",
        { "VIDAR_BACKEND=live", "VIDAR_API_BASE=" + server.baseURL(),
            "VIDAR_SNAP=" + (dir / "snaps").string() });
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.waitForLine("[live] сессия ", kLimit),
        "[live] сессия восстановлена из стора: accountId=" + owner);
    ASSERT_TRUE(run.waitForLine("[live] транспорт поднят: ws=", kLimit));
    // The roster puts Mila on the first card; the socket's snapshot brings her presence.
    ASSERT_TRUE(run.waitForLine("[live] полка ← 0:Мила", kLimit));
    EXPECT_EQ(
        run.waitForLine("[live] presenceSnapshot: ", kLimit), "[live] presenceSnapshot: 1 друзей в круге");
    EXPECT_TRUE(run.waitForLine("[live] полка ← 0:Мила/active", kLimit));

    server.withState([&](test::BackendState& state) { state.touch(mila, owner, "reaction", "🔥"); });
    const auto received = run.waitForLine("[live] inbox ← ", kLimit);
    ASSERT_TRUE(received);
    EXPECT_NE(received->find("от Мила slot=0"), std::string::npos) << *received;
    EXPECT_TRUE(received->ends_with(" live")) << *received;

    // The shelf with the reaction's chip over Mila's card.
    ASSERT_TRUE(run.waitUntilCatching(SIGUSR1, kLimit));
    std::this_thread::sleep_for(500ms);
    run.send(SIGUSR1);
    const auto snap = run.waitForLine("[snap] ", kLimit);
    ASSERT_TRUE(snap);
    ASSERT_TRUE(readPicture(snap->substr(7)));
    // The HTTP client was loaded when the session was first used.
    EXPECT_TRUE(run.maps("libcurl"));

    // A quit writes the history at once, the reaction in it.
    ASSERT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(run);
    std::ifstream file(dir / "state" / "history.json");
    const std::string history((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(history.find("🔥"), std::string::npos);
}

// The tray's side of a running program: its menu, read and chosen over com.canonical.dbusmenu on the session
// bus, as a desktop's tray does.
class TrayMenu {
public:
    TrayMenu()
        : m_bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr))
    {
    }
    ~TrayMenu()
    {
        if (m_bus)
            g_object_unref(m_bus);
    }
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    // Finds the program's connection and the object of its menu, waiting until it offers one.
    bool find(pid_t pid, std::chrono::milliseconds limit)
    {
        return m_bus && waitUntil([&] { return locate(pid); }, limit);
    }

    // The id of the visible item with this label in the top menu, waiting up to `limit` for it.
    std::optional<int> item(const std::string& label, std::chrono::milliseconds limit)
    {
        std::optional<int> found;
        waitUntil(
            [&] {
                found = visibleItem(label);
                return found.has_value();
            },
            limit);
        return found;
    }

    // A click on the item, as the tray sends it.
    bool click(int id)
    {
        GVariant* reply = call(m_menuPath, "com.canonical.dbusmenu", "Event",
            g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), static_cast<guint32>(0)));
        if (reply)
            g_variant_unref(reply);
        return reply != nullptr;
    }

private:
    GVariant* call(const std::string& path, const char* interface, const char* method, GVariant* parameters,
        const std::string& destination = {})
    {
        return g_dbus_connection_call_sync(m_bus, destination.empty() ? m_name.c_str() : destination.c_str(),
            path.c_str(), interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
            static_cast<int>(test::kPatience * 1000), nullptr, nullptr);
    }

    bool locate(pid_t pid)
    {
        if (m_name.empty()) {
            GVariant* names = call("/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", nullptr,
                "org.freedesktop.DBus");
            if (!names)
                return false;
            GVariantIter* iter = nullptr;
            g_variant_get(names, "(as)", &iter);
            const gchar* name = nullptr;
            while (g_variant_iter_loop(iter, "&s", &name)) {
                if (name[0] != ':')
                    continue;
                GVariant* owner = call("/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "GetConnectionUnixProcessID", g_variant_new("(s)", name), "org.freedesktop.DBus");
                guint32 owning = 0;
                if (owner) {
                    g_variant_get(owner, "(u)", &owning);
                    g_variant_unref(owner);
                }
                if (static_cast<pid_t>(owning) == pid)
                    m_name = name;
            }
            g_variant_iter_free(iter);
            g_variant_unref(names);
        }
        if (m_name.empty())
            return false;
        if (m_menuPath.empty())
            m_menuPath = menuUnder("/");
        return !m_menuPath.empty();
    }

    // The first object at or below `path` that offers a dbusmenu.
    std::string menuUnder(const std::string& path)
    {
        GVariant* reply = call(path, "org.freedesktop.DBus.Introspectable", "Introspect", nullptr);
        if (!reply)
            return {};
        const gchar* xml = nullptr;
        g_variant_get(reply, "(&s)", &xml);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
        g_variant_unref(reply);
        if (!node)
            return {};
        std::string found;
        if (g_dbus_node_info_lookup_interface(node, "com.canonical.dbusmenu"))
            found = path;
        for (GDBusNodeInfo** child = node->nodes; found.empty() && child && *child; ++child)
            found = menuUnder((path == "/" ? "" : path) + "/" + (*child)->path);
        g_dbus_node_info_unref(node);
        return found;
    }

    std::optional<int> visibleItem(const std::string& label)
    {
        GVariant* reply = call(m_menuPath, "com.canonical.dbusmenu", "GetLayout",
            g_variant_new("(ii@as)", 0, 1, g_variant_new_strv(nullptr, 0)));
        if (!reply)
            return std::nullopt;
        guint32 revision = 0;
        GVariant* root = nullptr;
        g_variant_get(reply, "(u@(ia{sv}av))", &revision, &root);
        GVariant* children = g_variant_get_child_value(root, 2);
        std::optional<int> found;
        for (size_t i = 0; !found && i < g_variant_n_children(children); ++i) {
            GVariant* boxed = g_variant_get_child_value(children, i);
            GVariant* child = g_variant_get_variant(boxed);
            gint32 id = 0;
            GVariant* properties = nullptr;
            GVariant* grandchildren = nullptr;
            g_variant_get(child, "(i@a{sv}@av)", &id, &properties, &grandchildren);
            const gchar* text = nullptr;
            gboolean visible = TRUE;
            g_variant_lookup(properties, "visible", "b", &visible);
            if (g_variant_lookup(properties, "label", "&s", &text) && text == label && visible)
                found = id;
            g_variant_unref(properties);
            g_variant_unref(grandchildren);
            g_variant_unref(child);
            g_variant_unref(boxed);
        }
        g_variant_unref(children);
        g_variant_unref(root);
        g_variant_unref(reply);
        return found;
    }

    GDBusConnection* m_bus;
    std::string m_name;
    std::string m_menuPath;
};

// The processes of the program that run with this state directory, but `except`.
std::vector<pid_t> programsUsing(const std::filesystem::path& stateDir, pid_t except)
{
    std::vector<pid_t> found;
    const std::string wanted = "VIDAR_STATE_DIR=" + stateDir.string();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const pid_t pid = std::stoi(name);
        if (pid == except)
            continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        for (std::string variable; std::getline(environ, variable, '\0');) {
            if (variable == wanted) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

// The live mode's sign-out as the owner reaches it: the tray's "Выйти из аккаунта…", then "Выйти" in the
// confirmation. Within 4 s no account file is left, the server has had the logout, and the program has
// started again in its place, asking for a sign-in.
TEST_F(VidarProcessTest, TheTraysSignOutLeavesNoAccountFileWithinFourSeconds)
{
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus)
        GTEST_SKIP() << "no session bus: run under dbus-run-session (scripts/test does)";
    test::LoopbackServer server;
    const auto owner = ownerWithMila(server).owner;
    const auto state = dir / "state";
    storeSession(state, server.signIn(owner));

    VidarRun run(state, { "VIDAR_BACKEND=live", "VIDAR_API_BASE=" + server.baseURL() });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForLine("[live] транспорт поднят: ws=", kLimit));
    ASSERT_TRUE(run.waitForLine("[live] полка ← 0:Мила", kLimit));
    // The account's files are on disk before the sign-out.
    ASSERT_TRUE(waitUntil([&] {
        return std::filesystem::exists(state / "identity.json")
            && std::filesystem::exists(state / "profile.json");
    }));
    ASSERT_TRUE(std::filesystem::exists(state / "session.json"));

    TrayMenu tray;
    ASSERT_TRUE(tray.find(run.pid(), kLimit)) << "the program offers no tray menu on the session bus";
    const auto signOut = tray.item("Выйти из аккаунта…", kLimit);
    ASSERT_TRUE(signOut) << "no visible sign-out item in the tray menu";
    const auto before = visibleWindows(run.pid());
    ASSERT_TRUE(tray.click(*signOut));

    // The confirmation comes up as a window of its own; "Выйти" is its default button.
    std::optional<XWindow> alert;
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& window : visibleWindows(run.pid())) {
            if (std::ranges::none_of(before, [&](const XWindow& w) { return w.id == window.id; }))
                alert = window;
        }
        return alert.has_value();
    })) << "no confirmation";
    ASSERT_TRUE(xdotool("windowfocus --sync " + alert->id));
    ASSERT_TRUE(xdotool("key --window " + alert->id + " Return"));
    const auto confirmed = std::chrono::steady_clock::now();

    const auto accountFiles
        = { "profile.json", "history.json", "identity.json", "inbox-cursor.json", "session.json" };
    const bool gone = waitUntil(
        [&] {
            return std::ranges::none_of(
                accountFiles, [&](const char* f) { return std::filesystem::exists(state / f); });
        },
        kLimit);
    const auto took = std::chrono::steady_clock::now() - confirmed;
    ASSERT_TRUE(gone) << "account files left";
    EXPECT_LT(took, 4s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_TRUE(run.waitForLine("[live] выход из аккаунта: токены стёрты, ревок отправлен", kLimit));
    EXPECT_EQ(server.requests("POST", "/v1/auth/logout").size(), 1u);

    // The first instance ends; another starts in its place and stays signed out.
    EXPECT_TRUE(run.exitsCleanly(kLimit)) << windowsAndOutput(run);
    std::vector<pid_t> relaunched;
    EXPECT_TRUE(waitUntil([&] { return !(relaunched = programsUsing(state, run.pid())).empty(); }))
        << "the program did not start again";
    // The new instance writes to the same pipe and may start while the first one is still ending, so its
    // lines may have been read already while the first one's end was awaited.
    EXPECT_TRUE(run.findLine("[live] нет сессии и env-кредов — показываю экран входа", kLimit))
        << "the new instance did not ask for a sign-in";
    for (pid_t pid : relaunched) {
        ::kill(pid, SIGTERM);
        waitUntil([pid] { return ::kill(pid, 0) != 0; });
        ::kill(pid, SIGKILL);
    }
    EXPECT_FALSE(std::filesystem::exists(state / "session.json"));
}

// The inbox frame the server sends for an event, as its realtime channel writes it.
std::string inboxFrame(
    const test::InboxEvent& event, std::optional<std::int64_t> seq = {}, std::optional<std::string> id = {})
{
    return nlohmann::json(
        { { "t", event.wsType }, { "ch", "inbox" }, { "seq", seq.value_or(event.seq) },
            { "id", id.value_or(event.id) }, { "ts", event.createdAt }, { "d", event.wsBody } })
        .dump();
}

// The live mode end to end against the loopback backend, from the development sign-in to a channel the server
// replaced, every step checked against what the backend itself recorded.
TEST_F(VidarProcessTest, TheLiveProgramSignsInFillsTheShelfAndKeepsTheInboxWholeAcrossTheChannelsEnds)
{
    test::LoopbackServer server;
    const auto [owner, mila] = ownerWithMila(server);
    const auto state = dir / "state";
    VidarRun run(state,
        { "VIDAR_BACKEND=live", "VIDAR_API_BASE=" + server.baseURL(), "VIDAR_EMAIL=owner@example.com",
            "VIDAR_PASSWORD=secret123" });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForLine("[live] транспорт поднят: ws=", kLimit));

    // An e-mail the server knows is registered once and then signed in; the session is the owner's alone.
    EXPECT_EQ(server.requests("POST", "/v1/auth/register").size(), 1u);
    EXPECT_EQ(server.requests("POST", "/v1/auth/login").size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(state / "session.json"); }));
    EXPECT_EQ(std::filesystem::status(state / "session.json").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The roster puts Mila on the first card and into identity.json; her presence comes by the socket's
    // snapshot and by the REST poll.
    ASSERT_TRUE(run.waitForLine("[live] полка ← 0:Мила", kLimit));
    EXPECT_TRUE(waitUntil([&] {
        std::ifstream file(state / "identity.json");
        const auto identity = nlohmann::json::parse(file, nullptr, false);
        return identity.contains("slots") && identity["slots"].is_array() && !identity["slots"].empty()
            && identity["slots"][0] == mila;
    })) << "identity.json has no Mila in slot 0";
    EXPECT_EQ(
        run.waitForLine("[live] presenceSnapshot: ", kLimit), "[live] presenceSnapshot: 1 друзей в круге");
    EXPECT_TRUE(waitUntil([&] { return !server.requests("GET", "/v1/presence").empty(); }));
    ASSERT_TRUE(run.waitForLine("[live] resumeComplete", kLimit));

    // Three touches in one burst arrive in order; a repeated frame and one with an old sequence number are
    // dropped; what follows them still comes.
    const auto burst = server.inState([&](test::BackendState& s) {
        std::vector<test::InboxEvent> made;
        for (const char* emoji : { "🔥", "💜", "⭐" }) {
            const auto seq = s.touch(mila, owner, "reaction", emoji);
            made.push_back(*std::ranges::find_if(s.inbox(), [&](const auto& e) { return e.seq == seq; }));
        }
        return made;
    });
    std::vector<std::string> received;
    for (int i = 0; i < 3; ++i) {
        const auto line = run.waitForLine("[live] inbox ← ", kLimit);
        ASSERT_TRUE(line);
        received.push_back(*line);
    }
    server.pushFrame(inboxFrame(burst[1]));
    server.pushFrame(inboxFrame(burst[0], burst[0].seq, "6f1c2d3e-0000-4000-8000-000000000abc"));
    const auto last
        = server.inState([&](test::BackendState& s) { return s.touch(mila, owner, "reaction", "🌈"); });
    const auto fourth = run.waitForLine("[live] inbox ← ", kLimit);
    ASSERT_TRUE(fourth);
    received.push_back(*fourth);
    const std::vector<std::string> emojis { "🔥", "💜", "⭐", "🌈" };
    for (size_t i = 0; i < emojis.size(); ++i)
        EXPECT_NE(received[i].find("реакция " + emojis[i] + " от Мила slot=0"), std::string::npos)
            << received[i];
    // Acknowledged up to the last, never beyond what arrived, each acknowledgement further than the one
    // before.
    ASSERT_TRUE(waitUntil(
        [&] { return server.inState([&](test::BackendState& s) { return s.ackedSeq(owner); }) == last; }));
    std::int64_t previous = 0;
    const auto acks = server.requests("POST", "/v1/inbox/ack");
    EXPECT_LE(acks.size(), 2u);
    for (const auto& ack : acks) {
        const auto seq = ack.jsonBody().value("seq", std::int64_t { 0 });
        EXPECT_GT(seq, previous);
        EXPECT_LE(seq, last);
        previous = seq;
    }

    // The socket goes without a word: the program comes back and resumes behind what it applied.
    server.dropWebSockets();
    ASSERT_TRUE(waitUntil([&] {
        return server.webSocketConnections() == 2 && server.framesReceived().size() == 2
            && !server.framesReceived()[1].empty();
    }));
    const auto hello = nlohmann::json::parse(server.framesReceived()[1][0]);
    EXPECT_EQ(hello["t"], "hello");
    EXPECT_EQ(hello["d"]["resume"]["inbox"], last);

    // The access token expires; the channel is closed with 4001 while a touch's acknowledgement is due over
    // REST: one refresh answers both, the channel comes back and the acknowledgement goes through.
    // The refresh is held until both have asked for it, so that it is in flight for both however their
    // turns fall on a busy machine.
    const auto refreshes = [&] { return server.requests("POST", "/v1/auth/token").size(); };
    const size_t refreshedBefore = refreshes();
    const auto ackCount = [&] { return server.requests("POST", "/v1/inbox/ack").size(); };
    const size_t ackedBefore = ackCount();
    server.failNext("POST", "/v1/auth/token", test::Fault::hold());
    server.expireAccessTokens();
    const auto fifth
        = server.inState([&](test::BackendState& s) { return s.touch(mila, owner, "reaction", "🍀"); });
    server.closeWebSockets(4001);
    EXPECT_TRUE(run.waitForLine("[ws] 4001 token_expired — обновляю токен", kLimit));
    ASSERT_TRUE(waitUntil([&] { return server.heldRequests() == 1 && ackCount() > ackedBefore; }));
    server.releaseHeld();
    ASSERT_TRUE(waitUntil(
        [&] { return server.inState([&](test::BackendState& s) { return s.ackedSeq(owner); }) == fifth; }));
    ASSERT_TRUE(
        waitUntil([&] { return server.openWebSockets() == 1 && server.webSocketConnections() == 3; }));
    EXPECT_EQ(refreshes(), refreshedBefore + 1);

    // Replaced by another session (4010): no new connection, also after the next presence poll.
    const int connections = server.webSocketConnections();
    server.closeWebSockets(4010);
    EXPECT_TRUE(run.waitForLine("[ws] 4010 replaced — не переподключаюсь", kLimit));
    const size_t polls = server.requests("GET", "/v1/presence").size();
    ASSERT_TRUE(waitUntil([&] { return server.requests("GET", "/v1/presence").size() > polls; }));
    EXPECT_EQ(server.webSocketConnections(), connections);
    EXPECT_EQ(server.openWebSockets(), 0);

    ASSERT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(run);
    // Every touch the server sent is in the history once.
    std::ifstream file(state / "history.json");
    const std::string history((std::istreambuf_iterator<char>(file)), {});
    for (const std::string emoji : { "🔥", "💜", "⭐", "🌈", "🍀" }) {
        size_t count = 0;
        for (size_t at = history.find(emoji); at != std::string::npos; at = history.find(emoji, at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << emoji;
    }
}

// The realtime socket stalls in the middle of a frame: the watchdog gives it up and the program connects
// again; quitting afterwards ends promptly, whatever the stalled socket still waits for.
TEST_F(VidarProcessTest, QuittingAfterTheRealtimeSocketStalledMidFrameEndsPromptly)
{
    test::LoopbackServer server;
    test::WebSocketBehaviour behaviour;
    behaviour.heartbeatSec = 1;
    server.setWebSocketBehaviour(behaviour);
    ownerWithMila(server);
    const auto state = dir / "state";
    VidarRun run(state,
        { "VIDAR_BACKEND=live", "VIDAR_API_BASE=" + server.baseURL(), "VIDAR_EMAIL=owner@example.com",
            "VIDAR_PASSWORD=secret123" });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForLine("[live] resumeComplete", kLimit)) << windowsAndOutput(run);
    server.stallWebSocketsMidFrame(5000, 28);
    ASSERT_TRUE(run.waitForLine("[ws] нет фреймов > ", kLimit)) << windowsAndOutput(run);
    ASSERT_TRUE(
        waitUntil([&] { return server.webSocketConnections() == 2 && server.openWebSockets() == 1; }));
    EXPECT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(run);
    EXPECT_TRUE(std::filesystem::exists(state / "history.json"));
}

// The first run of an account the server has not yet seen through it, walked through with the pointer and the
// keyboard: when it ends, its choices are written to the server in order (handle, look, name, status, the
// onboarded flag), and only then does the live transport start and the friend request go out.
TEST_F(VidarProcessTest, TheLiveFirstRunIsWrittenToTheServerBeforeTheTransportStarts)
{
    test::LoopbackServer server;
    const auto owner = server.addAccount("owner@example.com", "secret123");
    server.withState([&](test::BackendState& s) {
        s.user(owner)->onboarded = false;
        s.addUser("friend", "Друг-бот");
    });
    auto probe = vidar::OnboardingView::create();
    probe->mainScreenVisibleHeight = [] { return std::optional<double>(1080); };
    probe->goNext();
    probe->goNext();
    const kit::Size editorStep = probe->frame().size;

    const auto state = dir / "state";
    VidarRun run(state,
        { "VIDAR_BACKEND=live", "VIDAR_API_BASE=" + server.baseURL(), "VIDAR_EMAIL=owner@example.com",
            "VIDAR_PASSWORD=secret123" });
    ASSERT_TRUE(run.started());
    // Signed in, the window opens at the look grid.
    auto window = waitForWindow(run, 560, 700);
    ASSERT_TRUE(window) << "no first-run window; " << windowsAndOutput(run);
    EXPECT_TRUE(server.requests("POST", "/v1/account/onboarded").empty());

    const FirstRunHands hands { window };
    ASSERT_TRUE(hands.click(65 + 3 * 88 + 39, 122 + 48));
    ASSERT_TRUE(hands.next());
    window = waitForWindow(run, static_cast<int>(editorStep.width), static_cast<int>(editorStep.height));
    ASSERT_TRUE(window) << "the window did not grow for the look editor";
    ASSERT_TRUE(hands.next());
    window = waitForWindow(run, 560, 700);
    ASSERT_TRUE(window) << "the window did not come back to its size";
    ASSERT_TRUE(hands.nameStatusAndFinish("Vika"));

    EXPECT_EQ(run.waitForLine("[onboarding]", kLimit), "[onboarding] завершён: name=Vika handle=@vika");
    EXPECT_TRUE(run.waitForLine("[live] onboarded=true записан на сервер", kLimit));
    ASSERT_TRUE(run.waitForLine("[live] транспорт поднят: ws=", kLimit));
    ASSERT_TRUE(waitUntil([&] { return !server.requests("POST", "/v1/friend-requests").empty(); }));

    // The server's own record: the chain in its order, then the transport's first requests.
    std::vector<std::string> order;
    for (const auto& request : server.requests()) {
        const std::string call = request.method + " " + request.path;
        for (const char* wanted : { "POST /v1/handles/reserve", "POST /v1/handles/commit",
                 "PUT /v1/me/appearance", "PATCH /v1/me", "PUT /v1/me/now", "POST /v1/account/onboarded",
                 "GET /v1/friends", "POST /v1/friend-requests" }) {
            if (call == wanted && std::ranges::find(order, call) == order.end())
                order.push_back(call);
        }
    }
    EXPECT_EQ(order,
        (std::vector<std::string> { "POST /v1/handles/reserve", "POST /v1/handles/commit",
            "PUT /v1/me/appearance", "PATCH /v1/me", "PUT /v1/me/now", "POST /v1/account/onboarded",
            "GET /v1/friends", "POST /v1/friend-requests" }));
    const auto me = server.inState([&](test::BackendState& s) { return *s.user(owner); });
    EXPECT_EQ(me.handle, "vika");
    EXPECT_EQ(me.name, "Vika");
    EXPECT_TRUE(me.onboarded);
    ASSERT_TRUE(me.nowStatus);
    EXPECT_EQ((*me.nowStatus)["activity"]["key"], "working");
    EXPECT_TRUE(run.quitsCleanlyOn(SIGTERM, kLimit)) << windowsAndOutput(run);
}

} // namespace
} // namespace vidar_process

#endif
