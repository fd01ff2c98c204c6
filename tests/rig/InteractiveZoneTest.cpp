/*
 * Checks the walk from a hit view up through its superviews to the nearest interactive zone. The
 * start view itself counts, the first zone found ends the walk whatever it answers, and the result
 * is null for a null start or a tree without a zone.
 */
#include "rig/InteractiveZone.h"

#include "kit/View.h"

#include <gtest/gtest.h>

namespace {

class ZoneView final : public kit::View, public vidar::InteractiveZone {
public:
    static std::shared_ptr<ZoneView> create(bool interactive)
    {
        // The constructor is private, which rules out std::make_shared.
        return std::shared_ptr<ZoneView>(new ZoneView(interactive));
    }
    bool isInteractiveNow() const override { return m_interactive; }

private:
    explicit ZoneView(bool interactive)
        : kit::View({ 0, 0, 100, 100 })
        , m_interactive(interactive)
    {
    }
    bool m_interactive;
};

} // namespace

TEST(InteractiveZone, NearestZoneFromTheHitViewUpwards)
{
    auto outer = ZoneView::create(true);
    auto inner = ZoneView::create(false);
    auto plain = kit::View::create({ 0, 0, 10, 10 });
    auto leaf = kit::View::create({ 0, 0, 5, 5 });
    outer->addSubview(inner);
    inner->addSubview(plain);
    plain->addSubview(leaf);

    // The hit view's nearest zone decides, even when a zone further up would say yes.
    EXPECT_EQ(vidar::enclosingInteractiveZone(leaf.get()), inner.get());
    EXPECT_FALSE(vidar::enclosingInteractiveZone(leaf.get())->isInteractiveNow());
    EXPECT_EQ(vidar::enclosingInteractiveZone(inner.get()), inner.get());
    EXPECT_EQ(vidar::enclosingInteractiveZone(outer.get()), outer.get());

    plain->removeFromSuperview();
    // Once detached, plain and leaf form a tree of their own with no zone in it.
    EXPECT_EQ(vidar::enclosingInteractiveZone(leaf.get()), nullptr);
    EXPECT_EQ(vidar::enclosingInteractiveZone(nullptr), nullptr);
}
