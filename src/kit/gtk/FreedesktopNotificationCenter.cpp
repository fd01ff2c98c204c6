/*
 * Shows notifications through the desktop's notification server on the D-Bus session bus and
 * reports clicks on them. add() queues a request until the server has told its capabilities, then
 * send() issues Notify and records the id it answers with; the signal callbacks use that id to
 * find the request again. Everything shared sits in a State that the centre owns: asynchronous
 * answers hold it weakly, and its centre pointer is null once the centre is gone. When the server
 * leaves the bus, ids and capabilities are forgotten and the next add() asks anew.
 */
#include "kit/gtk/FreedesktopNotificationCenter.h"

#include "core/MainQueue.h"

#include <gio/gio.h>

#include <algorithm>
#include <vector>

namespace kit {

namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// In milliseconds, so a call without an answer fails after 25 seconds.
constexpr int kCallTimeout = 25000;

// A watch of a bus name's owner, given up when the holder goes.
class NameWatch {
public:
    NameWatch() = default;
    NameWatch(const NameWatch&) = delete;
    NameWatch& operator=(const NameWatch&) = delete;
    ~NameWatch()
    {
        // Zero stands for no watch, as GLib hands out only nonzero ids.
        if (m_id)
            g_bus_unwatch_name(m_id);
    }
    // Stores the id without giving up one held before, so a holder is set once, as the constructor
    // of the centre does.
    void reset(unsigned id) { m_id = id; }

private:
    unsigned m_id { 0 };
};

// A subscription to a signal on a connection, taken back when the holder goes; it keeps the
// connection alive until then.
class SignalSubscription {
public:
    SignalSubscription() = default;
    SignalSubscription(const SignalSubscription&) = delete;
    SignalSubscription& operator=(const SignalSubscription&) = delete;
    ~SignalSubscription()
    {
        if (m_connection && m_id)
            g_dbus_connection_signal_unsubscribe(m_connection.get(), m_id);
    }
    void reset(GDBusConnection* connection, unsigned id)
    {
        // Takes a reference of its own, so unsubscribing works whichever order the members of
        // State are destroyed in.
        m_connection.reset(G_DBUS_CONNECTION(g_object_ref(connection)));
        m_id = id;
    }

private:
    GObjectHandle<GDBusConnection> m_connection;
    unsigned m_id { 0 };
};

} // namespace

// Outlives the centre only for as long as a running callback has it locked. Signal callbacks get
// it as a raw pointer, while answers to calls get a weak one, because a call cannot be taken back
// the way a subscription can.
struct FreedesktopNotificationCenter::State {
    // Cleared by the destructor of the centre; callbacks check it before they run a completion or
    // onResponse.
    FreedesktopNotificationCenter* center { nullptr };
    GObjectHandle<GDBusConnection> connection;
    std::string applicationName;
    std::string desktopEntry;
    // The unique name that owns the server's name now; empty while nobody does.
    std::string serverOwner;
    // Their callbacks are handed this state; they are taken back when it goes.
    NameWatch nameWatch;
    SignalSubscription actionSubscription;
    SignalSubscription closedSubscription;
    // Whether the server takes markup in bodies; none until it has said.
    std::optional<bool> bodyMarkup;
    // Requests that wait for the server's capabilities.
    std::vector<std::pair<NotificationRequest, std::function<void(std::optional<std::string>)>>> waiting;
    // Set while GetCapabilities is under way, so that several add() calls in a row ask only once.
    bool askingCapabilities { false };
    // Notifications on screen: the server's id for each of our identifiers, and the request behind it.
    std::map<std::string, uint32_t> idByIdentifier;
    // The way back from a signal, which carries only the id, to the request; entries are made and
    // dropped together with those of idByIdentifier.
    std::map<uint32_t, NotificationRequest> requestById;
};

std::expected<std::unique_ptr<FreedesktopNotificationCenter>, std::string>
FreedesktopNotificationCenter::create(std::string applicationName, std::string desktopEntry)
{
    GlibError error;
    // Blocks until the bus answers. The reference it returns passes to the constructor, which puts
    // it into the state.
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
    if (!connection)
        return std::unexpected("[notify] нет сессионной шины D-Bus: " + error.message());
    return std::unique_ptr<FreedesktopNotificationCenter>(
        new FreedesktopNotificationCenter(connection, std::move(applicationName), std::move(desktopEntry)));
}

FreedesktopNotificationCenter::FreedesktopNotificationCenter(
    GDBusConnection* connection, std::string applicationName, std::string desktopEntry)
    : m_state(std::make_shared<State>())
{
    State& state = *m_state;
    state.center = this;
    state.connection.reset(connection);
    state.applicationName = std::move(applicationName);
    state.desktopEntry = std::move(desktopEntry);

    // The callbacks below get the state itself; they are taken back when the centre goes.
    state.nameWatch.reset(g_bus_watch_name_on_connection(
        connection, kName, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
            // Signals carry the sender's unique name, not the well-known one, so this is what
            // their sender is compared with.
            static_cast<State*>(data)->serverOwner = owner;
        },
        [](GDBusConnection*, const gchar*, gpointer data) {
            auto* state = static_cast<State*>(data);
            // A new server knows nothing of the old one's notifications or capabilities.
            state->serverOwner.clear();
            state->bodyMarkup.reset();
            state->idByIdentifier.clear();
            state->requestById.clear();
        },
        &state, nullptr));

    state.actionSubscription.reset(connection,
        g_dbus_connection_signal_subscribe(
            connection, kName, kInterface, "ActionInvoked", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                GVariant* parameters, gpointer data) {
                auto* state = static_cast<State*>(data);
                // Only the present owner of the server's name is listened to, and the type is
                // checked before g_variant_get, which requires a matching format.
                if (state->serverOwner.empty() || state->serverOwner != sender
                    || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)")))
                    return;
                guint32 id = 0;
                const gchar* action = nullptr;
                // The & borrows the string from the parameters, so it needs no freeing and must
                // not be kept after this callback.
                g_variant_get(parameters, "(u&s)", &id, &action);
                // Ids that are not in the map belong to notifications this centre does not track,
                // such as those of other programs.
                const auto found = state->requestById.find(id);
                if (found == state->requestById.end() || g_strcmp0(action, "default") != 0)
                    return;
                NotificationResponse response { found->second };
                FreedesktopNotificationCenter* center = state->center;
                if (center && center->onResponse) {
                    // The local copy stays callable even if the handler sets onResponse anew or
                    // destroys the centre; nothing after the call touches either.
                    auto handler = center->onResponse;
                    handler(response);
                }
            },
            &state, nullptr));

    state.closedSubscription.reset(connection,
        g_dbus_connection_signal_subscribe(
            connection, kName, kInterface, "NotificationClosed", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                GVariant* parameters, gpointer data) {
                auto* state = static_cast<State*>(data);
                if (state->serverOwner.empty() || state->serverOwner != sender
                    || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)")))
                    return;
                guint32 id = 0;
                guint32 reason = 0;
                g_variant_get(parameters, "(uu)", &id, &reason);
                const auto found = state->requestById.find(id);
                if (found == state->requestById.end())
                    return;
                const auto byIdentifier = state->idByIdentifier.find(found->second.identifier);
                // The identifier's entry goes only while it still names this id, so the close of
                // one notification cannot drop the entry of another shown under the same
                // identifier.
                if (byIdentifier != state->idByIdentifier.end() && byIdentifier->second == id)
                    state->idByIdentifier.erase(byIdentifier);
                // Erased last, because the lookup above reads the identifier out of this entry.
                state->requestById.erase(found);
            },
            &state, nullptr));
}

FreedesktopNotificationCenter::~FreedesktopNotificationCenter()
{
    // Answers still on their way find the centre gone; the watch and the subscriptions go with the
    // state, now unless such an answer holds it for a moment.
    m_state->center = nullptr;
    // Requests not yet sent are dropped with the centre, and their completions are not called.
    m_state->waiting.clear();
}

void FreedesktopNotificationCenter::requestAuthorization(NotificationAuthorizationOptions,
    std::function<void(bool granted, std::optional<std::string> error)> completion)
{
    // The desktop grants every program its notifications; the answer still comes later, as promised.
    if (!completion)
        return;
    core::MainQueue::main().async([weak = std::weak_ptr(m_state), completion = std::move(completion)] {
        // The lock keeps the state through the completion, which may itself destroy the centre.
        if (auto state = weak.lock(); state && state->center)
            completion(true, std::nullopt);
    });
}

namespace {

using Completion = std::function<void(std::optional<std::string>)>;

// Travels through GLib as the user data of one call: allocated in call(), taken back and freed in
// its callback.
struct CallContext {
    // Only its expiry matters, so the type is erased and these helpers need not know the private
    // State.
    std::weak_ptr<void> owner;
    // The reply, or nullptr and the error; both are freed after `done` returns.
    std::function<void(GVariant* reply, const GlibError& error)> done;
};

struct Destination {
    const char* name;
    const char* path;
    const char* interface;
};
constexpr Destination kServer { kName, kPath, kInterface };
constexpr Destination kBus { "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus" };

// Starts a method call and returns at once; the answer comes later through the main loop. A
// floating `parameters` is consumed by the call. GLib checks the reply against `replyType` and
// turns a mismatch into an error, so `done` can unpack a reply that is not null without testing
// its type.
void call(GDBusConnection* connection, const Destination& to, const char* method, GVariant* parameters,
    const GVariantType* replyType, std::weak_ptr<void> owner,
    std::function<void(GVariant*, const GlibError&)> done)
{
    auto* context = new CallContext { std::move(owner), std::move(done) };
    g_dbus_connection_call(
        connection, to.name, to.path, to.interface, method, parameters, replyType, G_DBUS_CALL_FLAGS_NONE,
        kCallTimeout, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // GLib runs this callback once per call, also on failure or timeout, so the context is
            // freed exactly once.
            const std::unique_ptr<CallContext> context(static_cast<CallContext*>(data));
            GlibError error;
            const VariantHandle reply(
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
            // Tells only whether the state is gone; whether the centre still exists is for `done`
            // to check.
            if (!context->owner.expired())
                context->done(reply.get(), error);
        },
        context);
}

// Whether a reply of one array of strings holds `wanted`.
bool listHolds(GVariant* reply, const char* wanted)
{
    const gchar** list = nullptr;
    // This format allocates the array alone, while its strings stay in the reply; hence the array
    // is freed and the strings are not.
    g_variant_get(reply, "(^a&s)", &list);
    const GMemory<const gchar*> held(list);
    for (const gchar** entry = list; entry && *entry; ++entry) {
        if (g_strcmp0(*entry, wanted) == 0)
            return true;
    }
    return false;
}

void callServer(GDBusConnection* connection, const char* method, GVariant* parameters,
    const GVariantType* replyType, std::weak_ptr<void> owner,
    std::function<void(GVariant*, const GlibError&)> done)
{
    call(connection, kServer, method, parameters, replyType, std::move(owner), std::move(done));
}

} // namespace

// Answers in up to two steps: a server that owns its name now is available, and otherwise the bus
// is asked whether it could start one. The completion is always called later, and not at all if
// the centre has gone by then.
void FreedesktopNotificationCenter::checkService(std::function<void(bool available)> completion)
{
    if (!completion)
        return;
    // Asking the bus itself starts nothing: a server that is neither running nor startable stays away.
    GDBusConnection* connection = m_state->connection.get();
    auto answer = [weak = std::weak_ptr(m_state), completion](bool available) {
        if (auto state = weak.lock(); state && state->center)
            completion(available);
    };
    call(connection, kBus, "NameHasOwner", g_variant_new("(s)", kName), G_VARIANT_TYPE("(b)"), m_state,
        [weak = std::weak_ptr(m_state), answer](GVariant* reply, const GlibError&) {
            // Stays FALSE when the call fails, so an error leads to the second question rather
            // than to an answer.
            gboolean owned = FALSE;
            if (reply)
                g_variant_get(reply, "(b)", &owned);
            auto state = weak.lock();
            // With the state gone there is no connection left for a second question, and the
            // answer itself then does nothing.
            if (owned || !state) {
                answer(owned);
                return;
            }
            call(state->connection.get(), kBus, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"),
                state,
                [answer](GVariant* names, const GlibError&) { answer(names && listHolds(names, kName)); });
        });
}

// Queues the request first in either case. If two requests come before the capabilities are known,
// the first starts GetCapabilities, the second only waits, and the answer sends both in the order
// they were added.
void FreedesktopNotificationCenter::add(const NotificationRequest& request, Completion completion)
{
    State& state = *m_state;
    state.waiting.emplace_back(request, std::move(completion));
    if (state.bodyMarkup) {
        // Known capabilities: send at once, but still answer later.
        auto waiting = std::exchange(state.waiting, {});
        for (auto& [pending, done] : waiting)
            send(m_state, pending, std::move(done));
        return;
    }
    if (state.askingCapabilities)
        return;
    state.askingCapabilities = true;
    callServer(state.connection.get(), "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"), m_state,
        [weak = std::weak_ptr(m_state)](GVariant* reply, const GlibError& error) {
            auto state = weak.lock();
            if (!state)
                return;
            // Cleared before any completion runs, so that one which calls add() again after a
            // failure can ask anew.
            state->askingCapabilities = false;
            // A failed call leaves bodyMarkup empty, which makes the next add() repeat the
            // question.
            if (reply)
                state->bodyMarkup = listHolds(reply, "body-markup");
            // Emptied before the loops, since a completion may call add(), which appends to this
            // very list.
            auto waiting = std::exchange(state->waiting, {});
            if (!reply) {
                // No server to ask: every waiting request fails the same way.
                const std::string message = error.message();
                for (auto& [pending, done] : waiting) {
                    if (done)
                        done(message);
                }
                return;
            }
            for (auto& [pending, done] : waiting)
                send(state, pending, std::move(done));
        });
}

// Builds the Notify call from one request and returns before the server answers. It needs the
// capabilities to be known, as they decide how the body is written.
void FreedesktopNotificationCenter::send(
    const std::shared_ptr<State>& state, const NotificationRequest& request, Completion completion)
{
    const NotificationContent& content = request.content;
    // Texts from outside may be cut inside a character; the bus takes only whole UTF-8.
    const GMemory<gchar> title(
        g_utf8_make_valid(content.title.c_str(), static_cast<gssize>(content.title.size())));
    const GMemory<gchar> plainBody(
        g_utf8_make_valid(content.body.c_str(), static_cast<gssize>(content.body.size())));
    // A server that reads markup would take a bare & or angle bracket as part of it, so R&D goes
    // out as R&amp;D. A server without markup would show the escape literally and gets the plain
    // text.
    const GMemory<gchar> escapedBody(
        state->bodyMarkup.value_or(false) ? g_markup_escape_text(plainBody.get(), -1) : nullptr);
    // Points into one of the two handles above, which must live until g_variant_new has copied the
    // text.
    const gchar* body = escapedBody ? escapedBody.get() : plainBody.get();

    const auto shown = state->idByIdentifier.find(request.identifier);
    // The id of a notification still shown under this identifier makes the server replace it; 0
    // asks for a new one.
    const guint32 replaces = shown != state->idByIdentifier.end() ? shown->second : 0;

    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // "default" is what the server invokes for a click on the notification itself.
    g_variant_builder_add(&actions, "s", "default");
    // The list holds pairs of key and label, so this is the label of "default".
    g_variant_builder_add(&actions, "s", "Открыть");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (!state->desktopEntry.empty())
        g_variant_builder_add(
            &hints, "{sv}", "desktop-entry", g_variant_new_string(state->desktopEntry.c_str()));
    if (content.sound)
        g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string(kSound));
    else
        g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));

    // Consumes both builders, so they need no clearing; the final -1 leaves the time on screen to
    // the server.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", state->applicationName.c_str(), replaces, "",
        title.get(), body, &actions, &hints, -1);
    // The request is captured by value, because the caller's own may be gone when the answer
    // arrives.
    callServer(state->connection.get(), "Notify", parameters, G_VARIANT_TYPE("(u)"), state,
        [weak = std::weak_ptr(state), request, completion = std::move(completion)](
            GVariant* reply, const GlibError& error) {
            auto state = weak.lock();
            if (!reply) {
                const std::string message = error.message();
                if (state && state->center && completion)
                    completion(message);
                return;
            }
            guint32 id = 0;
            g_variant_get(reply, "(u)", &id);
            // If the identifier was shown as 5 and the server answers 9, entry 5 is dropped and
            // both maps name 9. If it answers 5 again, the entry is overwritten with the new
            // request.
            if (state) {
                // The server may have answered a replacement with a new id: the old one is gone.
                const auto previous = state->idByIdentifier.find(request.identifier);
                if (previous != state->idByIdentifier.end() && previous->second != id)
                    state->requestById.erase(previous->second);
                state->idByIdentifier[request.identifier] = id;
                state->requestById[id] = request;
            }
            // Runs after the maps are updated, so a completion that adds the same identifier again
            // replaces this notification instead of showing a second one.
            if (state && state->center && completion)
                completion(std::nullopt);
        });
}

} // namespace kit
