/*
 * Edits one optional status axis by axis and keeps the edited axis in step with it. The activity
 * carries the status: picking it creates one, clearing it drops the whole, and other axes change
 * nothing until it exists. commitText() writes to whichever axis is being edited, so a caller must
 * commit pending text before pick() or clear() moves the editing on.
 */
#include "panels/NowComposerDraft.h"

namespace vidar {

const std::array<NowComposerDraft::Column, 3>& NowComposerDraft::columns()
{
    static const std::array<Column, 3> table {
        Column { NowElementKind::activity, std::nullopt },
        Column { NowElementKind::availability, NowElementKind::intent },
        Column { NowElementKind::mood, NowElementKind::place },
    };
    return table;
}

void NowComposerDraft::reset(std::optional<OwnerNowStatus> status)
{
    m_status = std::move(status);
    m_editing = NowElementKind::activity;
    for (size_t column = 0; column < m_shownAxes.size(); ++column)
        m_shownAxes[column] = columns()[column].first;
}

std::optional<OwnerNowElement> NowComposerDraft::element(NowElementKind axis) const
{
    if (!m_status)
        return std::nullopt;
    return (*m_status)[axis];
}

void NowComposerDraft::commitText(std::string_view text)
{
    auto current = element(m_editing);
    if (!current)
        return;
    auto custom = OwnerNowElement::normalizedText(std::string(text));
    // Both sides are in normalized form or absent, so retyping the same text writes nothing.
    if (custom == current->text)
        return;
    // The custom text replaces the old one while the preset key stays.
    m_status->set(m_editing, OwnerNowElement(current->key, std::move(custom)));
}

void NowComposerDraft::pick(NowElementKind axis, const std::string& key)
{
    if (axis == NowElementKind::activity) {
        if (!m_status)
            m_status = OwnerNowStatus(OwnerNowElement(key));
        else if (m_status->activity.key != key)
            m_status->set(axis, OwnerNowElement(key));
        m_editing = axis;
        return;
    }
    if (!m_status)
        return;
    // Picking the key already set skips the write, which is what preserves its custom text.
    auto current = element(axis);
    if (!current || current->key != key)
        m_status->set(axis, OwnerNowElement(key));
    m_editing = axis;
}

void NowComposerDraft::clear(NowElementKind axis)
{
    if (axis == NowElementKind::activity) {
        m_status.reset();
        m_editing = NowElementKind::activity;
        return;
    }
    if (m_status)
        m_status->set(axis, std::nullopt);
    if (m_editing == axis)
        m_editing = NowElementKind::activity;
}

bool NowComposerDraft::open(NowElementKind axis)
{
    for (size_t column = 0; column < columns().size(); ++column) {
        // An absent second axis compares unequal to every axis, so the one-axis column needs no
        // special case.
        if (columns()[column].first == axis || columns()[column].second == axis) {
            m_shownAxes[column] = axis;
            return true;
        }
    }
    return false;
}

} // namespace vidar
