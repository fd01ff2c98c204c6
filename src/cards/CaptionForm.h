#pragma once

namespace vidar {

// The style of a caption under a card: a new event, the same event once it has been up a while, and
// the resting footer with the name and status on a pill.
enum class CaptionForm {
    fresh,
    aged,
    status,
};

} // namespace vidar
