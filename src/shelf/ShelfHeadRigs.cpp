/*
 * Keeps heads in two parallel vectors, where one position holds a head and its slot, and portraits
 * in a separate map keyed by friend index. Lookups by slot go through index(), a linear search.
 */
#include "shelf/ShelfHeadRigs.h"

#include "rig/HeadPuppet.h"

#include <algorithm>

namespace vidar {

void ShelfHeadRigs::add(int64_t slot, std::shared_ptr<HeadPuppet> rig)
{
    m_rigs.push_back(std::move(rig));
    m_slots.push_back(slot);
}

std::optional<size_t> ShelfHeadRigs::index(int64_t slot) const
{
    const auto found = std::ranges::find(m_slots, slot);
    if (found == m_slots.end())
        return std::nullopt;
    return static_cast<size_t>(found - m_slots.begin());
}

std::shared_ptr<HeadPuppet> ShelfHeadRigs::of(int64_t slot) const
{
    const auto r = index(slot);
    return r ? m_rigs[*r] : nullptr;
}

bool ShelfHeadRigs::replace(int64_t slot, std::shared_ptr<HeadPuppet> rig)
{
    const auto r = index(slot);
    if (!r || !rig)
        return false;
    // m_slots needs no change, since the new head takes over the old one's position.
    m_rigs[*r] = std::move(rig);
    return true;
}

std::shared_ptr<const kit::Image> ShelfHeadRigs::token(int64_t index) const
{
    if (const auto kept = m_tokens.find(index); kept != m_tokens.end())
        return kept->second;
    return nullptr;
}

std::shared_ptr<const kit::Image> ShelfHeadRigs::keepToken(int64_t index, kit::Image token)
{
    // Each call makes a new shared image, so a holder of the earlier portrait keeps that one alive
    // and sees a different pointer here.
    return m_tokens.insert_or_assign(index, std::make_shared<const kit::Image>(std::move(token)))
        .first->second;
}

void ShelfHeadRigs::forgetToken(std::optional<int64_t> index)
{
    if (index)
        m_tokens.erase(*index);
    else
        m_tokens.clear();
}

} // namespace vidar
