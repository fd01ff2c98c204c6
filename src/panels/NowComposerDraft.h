#pragma once

#include "model/NowCatalog.h"
#include "model/OwnerNowStatus.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vidar {

// The now composer's private copy of the owner's status while it is edited, with what the composer
// shows of it: which axis each of its three columns lists, and which axis its text field edits. The
// activity comes first: without one there is no status, and nothing else can be picked. A plain value
// owned by the composer; main thread only.
class NowComposerDraft {
public:
    // The axes of a column, top tab first.
    struct Column {
        NowElementKind first;
        std::optional<NowElementKind> second;
    };
    // The activity alone; availability and intent; mood and place.
    static const std::array<Column, 3>& columns();

    // Starts over on a copy of the status: the first axis of every column shown, the activity edited.
    void reset(std::optional<OwnerNowStatus> status);

    const std::optional<OwnerNowStatus>& status() const { return m_status; }
    NowElementKind editing() const { return m_editing; }
    const std::array<NowElementKind, 3>& shownAxes() const { return m_shownAxes; }
    // The draft's element on an axis; none without a status.
    std::optional<OwnerNowElement> element(NowElementKind axis) const;

    // Stores the field's text as the custom text of the edited axis: trimmed, a blank text removing it,
    // a long one cut at a whole character within the element's limit. Nothing without an element there.
    void commitText(std::string_view text);
    // A preset chip: the axis takes the key (a new key drops the custom text, the same key keeps it) and
    // becomes the edited one. An axis other than the activity waits for an activity.
    void pick(NowElementKind axis, const std::string& key);
    // The "—" chip: clearing the activity clears the whole status; clearing another axis removes its
    // element and, when the field edited it, gives the field back to the activity.
    void clear(NowElementKind axis);
    // A tab: its column lists the axis from now on. False when no column holds the axis.
    bool open(NowElementKind axis);

private:
    std::optional<OwnerNowStatus> m_status;
    NowElementKind m_editing { NowElementKind::activity };
    std::array<NowElementKind, 3> m_shownAxes { NowElementKind::activity, NowElementKind::availability,
        NowElementKind::mood };
};

} // namespace vidar
