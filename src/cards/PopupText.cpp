/*
 * Makes the labels and the boxed text field, and keeps one formula for the field's place in its
 * box, so that making a box and moving it later agree when both are given the same look.
 */
#include "cards/PopupText.h"

#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/TextField.h"
#include "kit/View.h"

namespace vidar {

namespace {

kit::Rect fieldFrame(const kit::Rect& boxFrame, const FieldBoxLook& look)
{
    // The field is a subview of the box, so only the box's width matters, not its origin: a 200
    // wide box with a side inset of 10 gives a field 180 wide at x = 10.
    return { look.sideInset, look.bottomInset, boxFrame.width() - 2 * look.sideInset, look.fieldHeight };
}

} // namespace

std::shared_ptr<kit::Label> roundedLabel(
    std::string text, double size, kit::FontWeight weight, const kit::Color& color)
{
    auto label = kit::Label::create(std::move(text));
    label->setFont(kit::Font::rounded(size, weight));
    label->setTextColor(color);
    label->sizeToFit();
    return label;
}

double naturalHeight(const kit::Label& label, double fallback)
{
    const double height = label.fittingSize().height;
    return height > 0 ? height : fallback;
}

FieldBox makeFieldBox(const kit::Rect& frame, std::string placeholder, const FieldBoxLook& look)
{
    // The result shares ownership of both views, so the caller can still move the box and field
    // through placeFieldBox() after adding the box to its own view.
    FieldBox made { kit::View::create(frame), kit::TextField::create(fieldFrame(frame, look)) };
    auto& layer = *made.box->layer();
    layer.setBackgroundColor(kit::Color::white(0.08));
    layer.setCornerRadius(look.cornerRadius);
    layer.setCornerCurve(kit::CornerCurve::continuous);
    auto& field = *made.field;
    field.setPlaceholder(std::move(placeholder));
    field.setFont(kit::Font::system(look.fontSize));
    field.setTextColor(kit::Color::white(0.92));
    field.setLineBreakMode(kit::LineBreakMode::truncatingTail);
    made.box->addSubview(made.field);
    return made;
}

void placeFieldBox(const FieldBox& fieldBox, const kit::Rect& frame, const FieldBoxLook& look)
{
    fieldBox.box->setFrame(frame);
    fieldBox.field->setFrame(fieldFrame(frame, look));
}

} // namespace vidar
