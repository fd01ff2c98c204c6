#pragma once

// The row of friend cards both shelf benchmarks draw: six heads in the three styles in turn, each on
// its card with the card's two shadows, offset in breathing phase as the shelf offsets them.

#include "cards/CardView.h"
#include "kit/Geometry.h"
#include "kit/View.h"
#include "model/Tokens.h"
#include "rig/KawaiiRig.h"

#include <memory>
#include <vector>

namespace bench {

struct CardRow {
    static constexpr int count = 6;
    static constexpr double margin = 32;
    static constexpr double gap = 16;

    std::vector<std::shared_ptr<vidar::CardView>> cards;
    std::vector<std::shared_ptr<vidar::KawaiiRig>> rigs;

    // The content size that holds the row with its margins.
    static kit::Size size()
    {
        const kit::Size card = vidar::Tokens::Card::size;
        return { 2 * margin + count * card.width + (count - 1) * gap, 2 * margin + card.height };
    }

    static CardRow build(kit::View& content)
    {
        using vidar::KawaiiRig;
        const kit::Size card = vidar::Tokens::Card::size;
        const KawaiiRig::Style styles[]
            = { KawaiiRig::Style::kawaii, KawaiiRig::Style::sticker, KawaiiRig::Style::hybrid };
        CardRow row;
        for (int i = 0; i < count; ++i) {
            auto view = vidar::CardView::create(i * 0.6);
            view->setFrameOrigin({ margin + i * (card.width + gap), margin });
            auto rig = KawaiiRig::create(KawaiiRig::Preset::slot(i), styles[i % 3]);
            view->host(*rig);
            content.addSubview(view);
            row.cards.push_back(view);
            row.rigs.push_back(rig);
        }
        return row;
    }
};

} // namespace bench
