#pragma once

#include "kit/Image.h"
#include "kit/View.h"
#include "model/NowCatalog.h"
#include "model/OwnerNowStatus.h"
#include "panels/NowComposerDraft.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class Label;
class Layer;
class ScrollView;
class TextField;
} // namespace kit

namespace vidar {

class CloseGlyphButton;
class FlippedStackView;

// The popover in which the owner edits their own "now" status: an activity and, optionally, an
// availability, a mood, an intent and a place, each a preset of its axis with an optional text of the
// owner's own. It works on a private draft: chips pick presets, a "—" chip clears an axis, one text
// field holds the custom text of the axis being edited; the five axes stand in three columns, two of
// them switched by tabs. Every opening hands the draft back exactly once, through onCommit, however
// the composer closes. Owned by the shelf scene for the life of the process; main thread only.
class NowComposerView final : public kit::View {
public:
    static constexpr double kWidth = 828;

    static std::shared_ptr<NowComposerView> create();

    // Opens on a copy of `status`, at most `heightCap` tall, at `origin`.
    void show(kit::Point origin, const std::optional<OwnerNowStatus>& status, double heightCap);
    // Commits the field, marks the composer not shown, hands the draft to onCommit (once per opening),
    // fades out and then reports onHidden. Nothing when not shown.
    void hide();
    bool isShown() const { return m_isShown; }

    // The control under a point of the composer's own space: the close button, the field, a tab or chip
    // of the current layout, else the chip area (so that it can be scrolled); none outside.
    kit::View* interactiveView(kit::Point point) const;

    const std::optional<OwnerNowStatus>& draft() const { return m_draft.status(); }
    NowElementKind editing() const { return m_draft.editing(); }
    const std::array<NowElementKind, 3>& shownAxes() const { return m_draft.shownAxes(); }
    double heightCap() const { return m_heightCap; }
    // The tabs and chips of the current layout, in the order they were made.
    const std::vector<std::shared_ptr<kit::View>>& interactive() const { return m_interactive; }
    // The line under the chips: what the field replaces, or the invitation to pick an activity.
    std::string caption() const;
    // Whether the field is part of the composer now.
    bool showsField() const;
    const std::shared_ptr<kit::TextField>& field() const { return m_field; }
    const std::shared_ptr<kit::View>& fieldBox() const { return m_fieldBox; }
    const std::shared_ptr<kit::ScrollView>& scroll() const { return m_scroll; }
    const std::shared_ptr<CloseGlyphButton>& closeButton() const { return m_closeButton; }

    std::function<void(const std::optional<OwnerNowStatus>&)> onCommit;
    std::function<void()> onHidden;
    std::function<void()> onHeightChanged;

private:
    NowComposerView();
    void build();

    enum class Animate {
        no,
        yes,
    };
    void layout(Animate animate);
    // Lays out one axis's chips into the chip document from `x`, `width` wide; returns their height.
    double layoutChips(NowElementKind axis, double x, double width);
    // Cross-fades from the picture the composer showed before a layout, `size` large, to what it shows
    // after it.
    void fadeContent(const kit::Image& before, kit::Size size);
    void commitField();
    void fieldReturned();

    NowComposerDraft m_draft;
    double m_heightCap { 868 };
    bool m_isShown { false };
    bool m_didCommit { false };
    // Counts openings, so that a closing fade that ends after the next opening leaves the composer be.
    uint64_t m_openings { 0 };
    std::shared_ptr<kit::TextField> m_field;
    std::shared_ptr<kit::View> m_fieldBox;
    std::shared_ptr<CloseGlyphButton> m_closeButton;
    std::shared_ptr<kit::ScrollView> m_scroll;
    std::shared_ptr<FlippedStackView> m_doc;
    std::vector<std::shared_ptr<kit::View>> m_interactive;
    std::shared_ptr<kit::Label> m_caption;
    std::shared_ptr<kit::Layer> m_fade;
};

} // namespace vidar
