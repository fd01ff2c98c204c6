/*
 * Turns one history entry into a row: overlapping heads on the left and a two-run line of text
 * beside them. The entry's kind is split into who and what, that pair becomes attributed text, and
 * the constructor measures the text against the space the heads leave, shortening a room's names
 * until it fits. Freshness sets the font size before measuring, since the size changes the width.
 * The text and head builders are static and read no row state.
 */
#include "panels/HistoryRowView.h"

#include "kit/Label.h"
#include "kit/Layer.h"
#include "model/Tokens.h"
#include "panels/PopoverChrome.h"

#include <algorithm>

namespace vidar {

namespace {

constexpr double kHeadSize = 22;
// Each further head sits this far right of the one before, under it.
constexpr double kHeadStep = 14;
constexpr double kStackX = 10;
constexpr double kTextGap = 7;
constexpr double kRightInset = 12;
constexpr double kFallbackTextHeight = 14;

std::string nameOf(const HistoryEntry& entry)
{
    return entry.name.empty() ? "друг" : entry.name;
}

struct LineParts {
    std::string head;
    std::string detail;
};

// Picks the wording by the kind's type at compile time. The last branch takes any kind not named
// above it and reads its title, so a new kind without one does not compile until it gets a branch.
// The number of names kept matters to rooms alone. A status line that already starts with its
// emoji is used as it is, which also covers an empty emoji, so no stray space appears.
LineParts parts(const HistoryEntry& entry, std::optional<int64_t> namesKept)
{
    using Kind = HistoryEntry::Kind;
    const std::string name = nameOf(entry);
    return std::visit(
        [&](const auto& kind) -> LineParts {
            using Case = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Case, Kind::Gesture>)
                return { name, kind.emoji + " " + kind.label };
            else if constexpr (std::is_same_v<Case, Kind::Bubble>)
                return { name, "«" + kind.text + "»" };
            else if constexpr (std::is_same_v<Case, Kind::Reaction>)
                return { name, kind.emoji };
            else if constexpr (std::is_same_v<Case, Kind::Appeared>)
                return { name, "появился" };
            else if constexpr (std::is_same_v<Case, Kind::Together>)
                return { entry.mine ? "ты и " + name : name + " и " + kind.partnerName,
                    kind.activity.value_or("вместе") };
            else if constexpr (std::is_same_v<Case, Kind::Room>) {
                std::string detail = kind.topic.value_or("вместе");
                if (kind.minutes)
                    detail += " · " + HistoryEntry::roomDuration(*kind.minutes);
                return { namesKept ? HistoryEntry::roomTitleShort(kind.names, *namesKept)
                                   : HistoryEntry::roomTitle(kind.names),
                    detail };
            } else if constexpr (std::is_same_v<Case, Kind::TogetherInvite>)
                return { name, "зовёт вместе · " + kind.activity };
            else if constexpr (std::is_same_v<Case, Kind::FriendRequest>)
                return { name, "просится в друзья" };
            else if constexpr (std::is_same_v<Case, Kind::RoomKnock>)
                return { name, "просится в комнату" + (kind.topic ? " · " + *kind.topic : std::string()) };
            else if constexpr (std::is_same_v<Case, Kind::StatusChanged>)
                return { name, kind.line.starts_with(kind.emoji) ? kind.line : kind.emoji + " " + kind.line };
            else if constexpr (std::is_same_v<Case, Kind::FriendJoined>)
                return { name, kind.viaInvite ? "пришёл по твоей ссылке" : "теперь в твоём круге" };
            else
                return { "открылось", kind.title };
        },
        entry.kind.value());
}

// Whose heads the row shows: the entry's friend, then a pair's partner or the first two others of a
// room.
std::vector<int64_t> headIndices(const HistoryEntry& entry)
{
    // The friend comes first because the head view gives the row's own token to the first index. A
    // pair yields two heads, a room up to three; repeats are not removed.
    std::vector<int64_t> indices { entry.friendIndex };
    if (const auto* together = entry.kind.as<HistoryEntry::Kind::Together>())
        indices.push_back(together->partner);
    if (const auto* room = entry.kind.as<HistoryEntry::Kind::Room>()) {
        for (size_t i = 0; i < room->members.size() && i < 2; ++i)
            indices.push_back(room->members[i]);
    }
    return indices;
}

} // namespace

kit::AttributedText HistoryRowView::line(
    const HistoryEntry& entry, double fontSize, std::optional<int64_t> namesKept)
{
    const LineParts text = parts(entry, namesKept);
    const bool pairOrRoom
        = entry.kind.is<HistoryEntry::Kind::Together>() || entry.kind.is<HistoryEntry::Kind::Room>();
    // A pair's head already says "ты и" for the owner's entry, so the prefix is left out there and
    // for rooms. With an empty name, the owner's reaction ❤ reads "друг · ты: ❤" and a friend's
    // reads "друг · ❤".
    const std::string tail = " · " + std::string(entry.mine && !pairOrRoom ? "ты: " : "") + text.detail;
    const kit::Color tailColor
        = entry.mine ? kit::Color::fromRGB255(255, 179, 122, 0.95) : kit::Color::white(0.72);
    kit::AttributedText line;
    line.append(text.head, kit::Font::rounded(fontSize, kit::FontWeight::semibold), kit::Color::white(0.95));
    line.append(tail, kit::Font::rounded(fontSize, kit::FontWeight::regular), tailColor);
    return line;
}

std::shared_ptr<kit::View> HistoryRowView::headTokenView(const std::vector<int64_t>& indices,
    const std::optional<kit::Image>& ownToken, const SlotToken& headToken)
{
    // At least one, so the unsigned count less one cannot wrap and an empty list still takes the
    // room of one head. Widths are 22, 36 and 50 points for one, two and three heads.
    const size_t count = std::max<size_t>(indices.size(), 1);
    auto stack
        = kit::View::create({ 0, 0, static_cast<double>(count - 1) * kHeadStep + kHeadSize, kHeadSize });
    // Last to first, so that the first head lies on top.
    for (size_t i = indices.size(); i-- > 0;) {
        std::optional<kit::Image> token;
        // Compares indices, not places, so a later repeat of the first index gets the same own
        // token.
        if (indices[i] == indices.front() && ownToken)
            token = ownToken;
        else if (headToken)
            token = headToken(indices[i]);
        auto head = popover::head(token, kHeadSize, kit::Color::white(0.25));
        head->setPosition({ kHeadStep * static_cast<double>(i), 0 });
        if (i > 0)
            head->setOpacity(0.85);
        stack->layer()->addSublayer(head);
    }
    return stack;
}

std::shared_ptr<HistoryRowView> HistoryRowView::create(HistoryEntry entry, Freshness freshness, double width,
    bool highlighted, std::optional<kit::Image> ownToken, const SlotToken& headToken)
{
    return std::shared_ptr<HistoryRowView>(
        new HistoryRowView(std::move(entry), freshness, width, highlighted, std::move(ownToken), headToken));
}

HistoryRowView::HistoryRowView(HistoryEntry entry, Freshness freshness, double width, bool highlighted,
    std::optional<kit::Image> ownToken, const SlotToken& headToken)
    : TappableRow({ 0, 0, width, kHeight }, 0.08)
    , m_entry(std::move(entry))
    , m_highlighted(highlighted)
{
    layer()->setCornerRadius(9);
    layer()->setCornerCurve(kit::CornerCurve::continuous);

    if (highlighted) {
        auto bar = kit::Layer::create();
        bar->setName("history.highlight");
        bar->setAnchorPoint({ 0, 0 });
        // Ends at x 6, clear of the heads that start at 10, and is centred in the row: 7 above, 14
        // high, 7 below.
        bar->setFrame({ 3, 7, 3, 14 });
        bar->setCornerRadius(1.5);
        bar->setBackgroundColor(Tokens::Chrome::unreadWarm().withAlpha(0.9));
        layer()->addSublayer(bar);
    }

    double fontSize = 11;
    switch (freshness) {
    case Freshness::justNow:
        setAlpha(1.0);
        break;
    case Freshness::today:
        setAlpha(0.88);
        break;
    case Freshness::yesterday:
        setAlpha(0.72);
        fontSize = 10;
        break;
    case Freshness::earlier:
        setAlpha(0.58);
        fontSize = 10;
        break;
    }

    // From here on the entry is read from the member, since the parameter was moved from.
    auto heads = headTokenView(headIndices(m_entry), ownToken, headToken);
    heads->setFrameOrigin({ kStackX, (kHeight - heads->frame().height()) / 2 });
    addSubview(heads);

    // With one head in a 300-point row the text starts at 10 + 22 + 7 = 39 and has 249 points;
    // with three heads it starts at 67 and has 221.
    const double x = heads->frame().maxX() + kTextGap;
    const double available = width - x - kRightInset;
    kit::AttributedText text = line(m_entry, fontSize);
    kit::TextStyle measuring;
    measuring.font = kit::Font::rounded(fontSize);
    // A room too long for the row names fewer people, and says how many more there are.
    if (const auto* room = m_entry.kind.as<HistoryEntry::Kind::Room>(); room && room->names.size() > 1) {
        // Measures before each cut and stops at the first text that fits. Four names that stay too
        // wide are measured as 4, 3 and 2, then left at 1 unmeasured, where the label's tail
        // truncation takes over. A room with one name has nothing to drop.
        for (auto kept = static_cast<int64_t>(room->names.size()) - 1;
             kept >= 1 && kit::measureAttributedText(text, measuring).width > available; --kept)
            text = line(m_entry, fontSize, kept);
    }

    m_label = kit::Label::create();
    m_label->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    m_label->setFont(kit::Font::rounded(fontSize));
    // Measured with the label's own style, so the font must be set first. The fallback keeps a
    // text that measures zero from flattening the label, as the clamp below keeps its width from
    // going negative in a narrow row.
    const double height = [&] {
        const double natural = kit::measureAttributedText(text, m_label->style()).height;
        return natural > 0 ? natural : kFallbackTextHeight;
    }();
    m_label->setFrame({ x, (kHeight - height) / 2, std::max(available, 0.0), height });
    m_label->setAttributedText(std::move(text));
    addSubview(m_label);
}

} // namespace vidar
