#pragma once

#include "model/OwnerNowStatus.h"
#include "model/PhraseLibrary.h"

#include <string>

namespace vidar {

// Texts other people send, bounded where they enter the program. A friend's client (or anyone who can
// write to the owner's inbox) decides their size; the program keeps them in the history and rewrites that
// file at every save, so a ten-megabyte bubble would cost ten megabytes at each save for a week. The limits
// are the program's own: what its composers let the owner write, and a name's room. Pure.
struct PeerText {
    PeerText() = delete;

    static constexpr int kBubbleLimit = PhraseLibrary::maxLength;
    static constexpr int kLineLimit = OwnerNowElement::kTextLimit;
    // Names are 24 characters where this program makes them; counted in scalars, a name of combining
    // marks or emoji needs more room.
    static constexpr int kNameLimit = 64;

    // Cuts the text to `limit` Unicode scalars at a whole character; true when it was longer.
    static bool clamp(std::string& text, int limit);
};

} // namespace vidar
