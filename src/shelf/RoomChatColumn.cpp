/*
 * Keeps the newest chat lines with the timer that ends them, and lays lines out as a column of
 * layers. Appending trims the list but leaves the timer alone, so the silence has to be armed
 * separately. Arming and clearing both advance the epoch, and a timeout carries the epoch it was
 * armed with, so its receiver can tell a stale one. The drawing functions are static and work on
 * the lines passed in: they choose those that fit, then measure, stack and fade them.
 */
#include "shelf/RoomChatColumn.h"

#include "kit/Layer.h"
#include "shelf/ChatPill.h"

#include <algorithm>

namespace vidar {

namespace {

constexpr double kBadgeSize = 18;
// The oldest shown line fades by this much.
constexpr double kFadeRange = 0.51;
constexpr double kPillAlpha = 0.96;
constexpr double kEmptyWidth = 46;

} // namespace

RoomChatColumn::~RoomChatColumn()
{
    if (m_work)
        m_work->cancel();
}

void RoomChatColumn::append(RoomMessage message)
{
    m_lines.push_back(std::move(message));
    if (m_lines.size() > maxLines)
        m_lines.erase(m_lines.begin(), m_lines.end() - static_cast<std::ptrdiff_t>(maxLines));
}

void RoomChatColumn::armSilence(std::function<void(int64_t epoch)> fire)
{
    if (m_work)
        m_work->cancel();
    // The closure copies this value, so a timeout reports the epoch of its arming and not the one
    // current when it runs.
    const int64_t epoch = ++m_epoch;
    m_work = core::MainQueue::main().asyncAfter(silence, [fire = std::move(fire), epoch] { fire(epoch); });
}

bool RoomChatColumn::clear()
{
    if (m_work) {
        m_work->cancel();
        m_work.reset();
    }
    // Advanced even when there are no lines, so a timeout already on its way no longer matches.
    ++m_epoch;
    if (m_lines.empty())
        return false;
    m_lines.clear();
    return true;
}

double RoomChatColumn::pillHeight(const std::string& text)
{
    return ChatPill::size(text).height;
}

std::vector<RoomMessage> RoomChatColumn::visibleLines(
    const std::vector<RoomMessage>& lines, std::optional<double> available)
{
    if (!available || lines.empty())
        return lines;
    double total = 0;
    size_t chosen = 0;
    // Walks from the newest line back; the first is counted before any measuring against the
    // space. With 24-point pills and 60 available, two take 51 and a third would make 78, so two
    // are shown.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        total += pillHeight(it->text);
        if (chosen > 0) {
            total += gap;
            if (total > *available)
                break;
        }
        ++chosen;
    }
    return { lines.end() - static_cast<std::ptrdiff_t>(chosen), lines.end() };
}

std::shared_ptr<kit::Layer> RoomChatColumn::makeVisual(const std::vector<RoomMessage>& lines, int64_t owner,
    std::optional<double> available, double scale,
    const std::function<std::optional<kit::Image>(int64_t)>& headToken)
{
    const auto shown = visibleLines(lines, available);
    const size_t n = shown.size();

    std::vector<kit::Size> sizes;
    double widest = 0;
    double height = 0;
    for (const auto& line : shown) {
        sizes.push_back(ChatPill::size(line.text));
        widest = std::max(widest, sizes.back().width);
        height += sizes.back().height;
    }
    const double W = n == 0 ? kEmptyWidth : widest + badgeLane;
    // The count is unsigned, so `n - 1` would wrap for an empty column; the outer maximum keeps
    // that column one point tall.
    const double H = std::max(1.0, height + gap * static_cast<double>(n > 0 ? n - 1 : 0));

    auto container = kit::Layer::create();
    container->setName("roomChat");
    container->setBounds({ 0, 0, W, H });
    container->setAnchorPoint({ 0.5, 0.5 });

    // Each pill's lower edge, counted up from the container's bottom: the newest at 0.
    std::vector<double> starts(n, 0);
    // Counts down without the unsigned index passing below zero. Three 24-point pills start at 54,
    // 27 and 0.
    for (size_t k = n; k-- > 0;) {
        if (k + 1 < n)
            starts[k] = starts[k + 1] + sizes[k + 1].height + gap;
    }

    for (size_t i = 0; i < n; ++i) {
        const auto& line = shown[i];
        const kit::Size size = sizes[i];
        // Three lines fade by 0.51, 0.255 and 0, leaving alphas of 0.45, 0.705 and 0.96. A single
        // line is set apart because the divisor would be zero.
        const double fade
            = n > 1 ? static_cast<double>(n - 1 - i) / static_cast<double>(n - 1) * kFadeRange : 0;
        const bool mine = line.author == owner;

        auto pill = kit::Layer::create();
        pill->setName("roomChatPill");
        pill->setBounds({ 0, 0, size.width, size.height });
        pill->setBackgroundColor(mine ? kit::Color::fromRGB255(255, 179, 122, kPillAlpha - fade)
                                      : kit::Color::fromRGB255(244, 244, 247, kPillAlpha - fade));
        pill->setCornerRadius(12);
        pill->setCornerCurve(kit::CornerCurve::continuous);
        pill->setShadowColor(kit::Color::black());
        pill->setShadowOpacity(0.22);
        pill->setShadowRadius(3);
        pill->setShadowOffset({ 0, -1.5 });
        pill->addSublayer(ChatPill::textLayer(line.text, size, scale));
        // The owner's pill ends at the right edge W, another member's begins at 22, clear of the
        // badge.
        const double centerX = mine ? W - size.width / 2 : size.width / 2 + badgeLane;
        pill->setPosition({ centerX, starts[i] + size.height / 2 });
        container->addSublayer(pill);

        if (mine)
            continue;
        const auto token = headToken ? headToken(line.author) : std::nullopt;
        if (!token)
            continue;
        auto badge = kit::Layer::create();
        badge->setName("roomChatBadge");
        badge->setBounds({ 0, 0, kBadgeSize, kBadgeSize });
        // Twelve points up is the middle of a 24-point pill; beside a taller one the badge stays
        // level with the lowest line.
        badge->setPosition({ kBadgeSize / 2, starts[i] + 12 });
        badge->setContents(std::make_shared<const kit::Image>(*token));
        badge->setContentsScale(scale);
        badge->setContentsGravity(kit::ContentsGravity::resizeAspectFill);
        badge->setCornerRadius(kBadgeSize / 2);
        badge->setMasksToBounds(true);
        badge->setBackgroundColor(kit::Color::fromRGB255(42, 42, 51));
        // The badge fades as a whole, while the pill fades only through its background colour and
        // its text layer gets no fade.
        badge->setOpacity(kPillAlpha - fade);
        container->addSublayer(badge);
    }
    return container;
}

} // namespace vidar
