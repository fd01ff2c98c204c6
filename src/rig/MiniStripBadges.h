#pragma once

#include "kit/Color.h"
#include "kit/Image.h"
#include "rig/PressableView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kit {
class Layer;
class ShapeLayer;
} // namespace kit

namespace vidar {

// The mini strip's two small views: a friend's (or the owner's) round head badge and the history
// ember. Made and owned by MiniStripView; main thread only.

// A 44-point round badge: a still image of a head in a coloured ring, and, for a friend, a small
// disc with the emoji of the newest touch hanging below it.
class MiniHeadBadge final : public PressableView {
public:
    static std::shared_ptr<MiniHeadBadge> create();

    int index() const { return m_index; }
    // Sets the index, the head image and the ring's colour.
    void update(int index, const std::shared_ptr<const kit::Image>& image, const kit::Color& ring);
    // Shows the trace disc for the emoji (amber or white), or removes it with none. The same emoji
    // and colour again change nothing; a new one pops in.
    void setTrace(const std::optional<std::string>& emoji, bool amber);

    const std::shared_ptr<kit::Layer>& plate() const { return m_plate; }
    const std::shared_ptr<kit::Layer>& head() const { return m_head; }
    const std::shared_ptr<kit::ShapeLayer>& ring() const { return m_ring; }
    const std::shared_ptr<kit::Layer>& traceLayer() const { return m_traceLayer; }
    const std::optional<std::string>& traceKey() const { return m_traceKey; }

    std::function<void(int index)> onTap;

protected:
    void tapped() override;

private:
    MiniHeadBadge();
    double backingScale() const;

    int m_index { 0 };
    std::shared_ptr<kit::Layer> m_plate;
    std::shared_ptr<kit::Layer> m_head;
    std::shared_ptr<kit::ShapeLayer> m_ring;
    std::shared_ptr<kit::Layer> m_traceLayer;
    std::optional<std::string> m_traceKey;
};

// A 34-point rounded plate with a clock, glowing while something in the history is unread: amber
// when some of it asks for an answer, warm otherwise.
class MiniHistoryEmber final : public PressableView {
public:
    static std::shared_ptr<MiniHistoryEmber> create();

    void setState(int unread, int actionable);

    const std::shared_ptr<kit::Layer>& plate() const { return m_plate; }
    const std::shared_ptr<kit::ShapeLayer>& glyph() const { return m_glyph; }

    std::function<void()> onTap;

protected:
    void tapped() override;

private:
    MiniHistoryEmber();

    std::shared_ptr<kit::Layer> m_plate;
    std::shared_ptr<kit::ShapeLayer> m_glyph;
};

} // namespace vidar
