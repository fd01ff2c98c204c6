#include "together/TogetherCardView.h"

#include "model/Tokens.h"

#include <algorithm>

namespace vidar {

std::shared_ptr<TogetherCardView> TogetherCardView::create(int64_t cardCount, RigFactory makeRig)
{
    return std::shared_ptr<TogetherCardView>(new TogetherCardView(cardCount, std::move(makeRig)));
}

TogetherCardView::TogetherCardView(int64_t cardCount, RigFactory makeRig)
    : kit::View({ { 0, 0 }, Tokens::Card::size })
    , m_cardCount(cardCount)
    , m_makeRig(std::move(makeRig))
    , m_rigs(static_cast<size_t>(std::max<int64_t>(cardCount, 0) + 1))
{
}

void TogetherCardView::show(std::vector<int64_t> members, bool compact)
{
    std::string line = "show(members:";
    for (auto m : members)
        line.append(" ").append(std::to_string(m));
    m_calls.add(line + (compact ? ", compact: true)" : ", compact: false)"));
    for (auto& rig : m_rigs)
        rig.reset();
    m_members = std::move(members);
    for (auto index : m_members) {
        if (index >= 0 && index <= m_cardCount && m_makeRig)
            m_rigs[static_cast<size_t>(index)] = m_makeRig(index);
    }
    m_compact = !compact;
    setForm(compact);
}

std::vector<std::shared_ptr<HeadPuppet>> TogetherCardView::activeRigs() const
{
    std::vector<std::shared_ptr<HeadPuppet>> active;
    for (const auto& rig : m_rigs) {
        if (rig)
            active.push_back(rig);
    }
    return active;
}

void TogetherCardView::react(int64_t index)
{
    if (std::ranges::find(m_members, index) == m_members.end())
        return;
    m_calls.add("react(" + std::to_string(index) + ")");
    if (index >= 0 && index < static_cast<int64_t>(m_rigs.size()) && m_rigs[static_cast<size_t>(index)])
        m_rigs[static_cast<size_t>(index)]->react();
}

void TogetherCardView::play(PingGesture gesture, int64_t index)
{
    if (std::ranges::find(m_members, index) == m_members.end())
        return;
    m_calls.add("play(" + std::string(gesture.rawValue()) + ", " + std::to_string(index) + ")");
    if (index >= 0 && index < static_cast<int64_t>(m_rigs.size()) && m_rigs[static_cast<size_t>(index)])
        m_rigs[static_cast<size_t>(index)]->play(gesture);
}

void TogetherCardView::setForm(bool compact)
{
    if (m_members.empty() || compact == m_compact)
        return;
    m_calls.add(compact ? "setForm(compact: true)" : "setForm(compact: false)");
    m_compact = compact;
    const double width = compact ? Tokens::Card::size.width
                                 : Tokens::Layout::roomWidth(static_cast<int64_t>(m_members.size()));
    setFrameSize({ width, Tokens::Card::size.height });
}

void TogetherCardView::refreshRig(int64_t index, const std::optional<OwnerAppearance>& appearance,
    const std::function<std::shared_ptr<HeadPuppet>()>&)
{
    m_calls.add("refreshRig(" + std::to_string(index) + (appearance ? ", appearance)" : ", nil)"));
}

void TogetherCardView::hostChip(std::shared_ptr<kit::Layer>, int key)
{
    m_calls.add("hostChip(" + std::to_string(key) + ")");
}

void TogetherCardView::removeChip(int key)
{
    m_calls.add("removeChip(" + std::to_string(key) + ")");
}

} // namespace vidar
