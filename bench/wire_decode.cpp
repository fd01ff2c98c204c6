// Decoding cost of the inbox: 10,000 durable-event frames of the realtime channel, each parsed into its
// envelope with its payload read, and the same 10,000 events as one REST inbox page.

#include "wire/WireEnvelope.h"
#include "wire/WireInbox.h"
#include "wire/WireNowStatus.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Shared by both inputs, by the check of the page's size and by the item counts, so the two rates
// can be compared.
constexpr int kFrames = 10000;

// Pads the number to twelve digits, so uuid(5) ends in 000000000005. The text has 36 characters
// and fits the buffer with its terminator.
std::string uuid(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "9a1b2c3d-0000-4000-8000-%012d", n);
    return text;
}

// Joins the pieces of one JSON text.
std::string join(std::initializer_list<std::string_view> pieces)
{
    // The pieces are views and are copied here, so they need to live only until the call returns.
    std::string text;
    for (auto piece : pieces)
        text += piece;
    return text;
}

// The socket form: a frame type, a sequence number, an event id, a time and a body.
std::vector<std::string> inboxFrames()
{
    std::vector<std::string> frames;
    frames.reserve(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        // Seven senders against five kinds of event: the pairing repeats only after 35 frames, and
        // each kind gets 2,000 of the 10,000.
        const std::string sender = uuid(i % 7);
        std::string type;
        std::string body;
        switch (i % 5) {
        case 0:
            type = "reactionReceived";
            body = join({ R"({"friendId":")", sender, R"(","emoji":"🔥"})" });
            break;
        case 1:
            type = "gestureReceived";
            body = join({ R"({"friendId":")", sender, R"(","gesture":"hiFive"})" });
            break;
        case 2:
            type = "bubbleReceived";
            body = join(
                { R"({"friendId":")", sender, R"(","text":"как дела? заходи на кофе после созвона"})" });
            break;
        case 3:
            type = "friendStatusChanged";
            body = join({ R"({"friendId":")", sender,
                R"(","nowStatus":{"activity":{"key":"coding","text":"релиз"},"mood":{"key":"sunny"},)",
                R"("place":{"key":"home"}},"at":"2025-03-01T12:30:45.120Z"})" });
            break;
        default:
            type = "roomInviteReceived";
            // The temporary string from to_string lives until the whole statement ends, so its
            // view stays valid while join() copies it. This body names its sender fromFriend,
            // unlike the other four.
            body = join({ R"({"fromFriend":")", sender, R"(","roomId":"room-)", std::to_string(i),
                R"(","activity":"coffee","customLabel":"перерыв","handle":"boris"})" });
            break;
        }
        // The body is already JSON text and goes in unquoted. Sequence numbers run from 1000 to
        // 10999.
        frames.push_back(join({ R"({"t":")", type, R"(","ch":"inbox","seq":)", std::to_string(1000 + i),
            R"(,"id":")", uuid(i), R"(","ts":"2025-03-01T12:30:45.120Z","d":)", body, "}" }));
    }
    return frames;
}

// The REST form of the same events, one page.
std::string inboxPage()
{
    std::string page = R"({"items":[)";
    for (int i = 0; i < kFrames; ++i) {
        // A comma goes before every item but the first, since JSON allows none at the end.
        if (i)
            page += ',';
        const std::string sender = uuid(i % 7);
        // For a given index the id, sequence number and sender match those of the frame. Each item
        // is a reaction and names its sender twice, outside and inside the payload.
        page += join({ R"({"id":")", uuid(i), R"(","seq":)", std::to_string(1000 + i),
            R"(,"type":"reaction","from":")", sender, R"(","payload":{"emoji":"🔥","friendId":")", sender,
            R"("},"createdAt":"2025-03-01T12:30:45.120Z","readAt":null})" });
    }
    // The last item has number 10999, so both values lie one past it.
    page += R"(],"nextCursor":11000,"latestSeq":11000})";
    return page;
}

void BM_DecodeInboxFrames(benchmark::State& state)
{
    // Built before the timed loop, so making the text is not measured.
    const auto frames = inboxFrames();
    for (auto _ : state) {
        // Counts the values that were read, true adding 1, so that the lookups have a result that
        // is used.
        std::size_t read = 0;
        for (const auto& text : frames) {
            auto envelope = vidar::WireEnvelope::parse(text);
            if (!envelope || !envelope->seq || !envelope->id)
                state.SkipWithError("a frame did not parse");
            // What the live layer reads of the payload: the sender and the body's own members.
            if (auto sender = envelope->d["friendId"])
                read += sender->stringValue().has_value();
            if (envelope->t == "friendStatusChanged") {
                // A status is a nested object and is decoded as a type of its own.
                auto status = envelope->d["nowStatus"];
                read += status && status->decoded<vidar::WireNowStatus>().has_value();
            } else {
                // A frame of the other kinds carries one of these four members, so three of the
                // four lookups measure a miss.
                for (const char* key : { "emoji", "gesture", "text", "roomId" }) {
                    if (auto member = envelope->d[key])
                        read += member->stringValue().has_value();
                }
            }
        }
        // Keeps the compiler from dropping the reads as unused work.
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_DecodeInboxFrames)->Unit(benchmark::kMillisecond);

void BM_DecodeInboxPage(benchmark::State& state)
{
    const auto page = inboxPage();
    for (auto _ : state) {
        auto decoded = vidar::decodeWire<vidar::WireInboxPage>(page);
        // The size is compared too, so a page that decoded with items left out would be reported.
        if (!decoded || decoded->items.size() != kFrames)
            state.SkipWithError("the page did not decode");
        benchmark::DoNotOptimize(decoded);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    // Gives a rate in bytes beside the rate in items; the cast keeps the product signed.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_DecodeInboxPage)->Unit(benchmark::kMillisecond);

} // namespace
