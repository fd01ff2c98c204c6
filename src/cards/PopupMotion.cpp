/*
 * Builds each popup motion in the same way: the layer's anchor is moved without shifting the view,
 * then an explicit animation is added on top of the layer's own values. The pop-ins end at the
 * identity transform and full opacity and leave setting the alpha to the caller, while
 * scaleInPlace also stores its target in the layer.
 */
#include "cards/PopupMotion.h"

#include "kit/Animation.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "kit/ViewAnimationGroup.h"

#include <string>

namespace vidar {

void anchorInPlace(kit::View& view, kit::Point anchor)
{
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    const kit::Rect frame = view.frame();
    view.layer()->setAnchorPoint(anchor);
    // Moving the anchor alone would shift the view, so the position follows it: a 32 by 32 frame
    // at (10, 20) with a centre anchor gets position (26, 36).
    view.layer()->setPosition(
        { frame.minX() + anchor.x * frame.width(), frame.minY() + anchor.y * frame.height() });
}

void scaleInPlace(kit::View& view, double scale, bool animated, double duration, kit::TimingFunction timing)
{
    anchorInPlace(view, { 0.5, 0.5 });
    const kit::Transform3D target = kit::Transform3D::makeScale(scale, scale, 1);
    if (animated) {
        // Starts from the transform on screen, so a hover that turns back halfway does not jump.
        kit::BasicAnimation animation(
            std::string(kit::LayerKey::transform), view.layer()->presentedTransform(), target, duration);
        animation.timingFunction = timing;
        view.layer()->addAnimation(animation, "scale");
    }
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    // Stores the final scale with implicit actions off, so it holds once the animation ends and
    // starts no second one.
    view.layer()->setTransform(target);
}

void revealPopup(kit::View& view)
{
    anchorInPlace(view, { 0.5, 0.2 });
    const kit::Transform3D from = kit::Transform3D::makeTranslation(0, -12).scaled(0.8, 0.66);
    kit::SpringAnimation reveal(
        std::string(kit::LayerKey::transform), from, kit::Transform3D(), 16, 420, 0.9);
    view.layer()->addAnimation(reveal, "reveal");
    kit::BasicAnimation fade(std::string(kit::LayerKey::opacity), 0.0, 1.0, 0.14);
    view.layer()->addAnimation(fade, "fade");
}

void riseFromFoot(kit::View& view)
{
    anchorInPlace(view, { 0.5, 0 });
    const kit::Transform3D from = kit::Transform3D::makeTranslation(0, -8).scaled(1, 0.7);
    kit::SpringAnimation rise(std::string(kit::LayerKey::transform), from, kit::Transform3D(), 17, 460, 0.8);
    view.layer()->addAnimation(rise, "rise");
    kit::BasicAnimation fade(std::string(kit::LayerKey::opacity), 0.0, 1.0, 0.1);
    view.layer()->addAnimation(fade, "fade");
}

void fadeOut(kit::View& view, double duration)
{
    kit::ViewAnimationGroup::run(duration, [&view] { view.setAlpha(0); });
}

} // namespace vidar
