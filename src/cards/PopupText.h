#pragma once

#include "kit/Color.h"
#include "kit/Font.h"
#include "kit/Geometry.h"

#include <memory>
#include <string>

namespace kit {
class Label;
class TextField;
class View;
} // namespace kit

namespace vidar {

// The text of the shelf's dark popups and panels: their labels and their one free text field. Main
// thread only.

// A one-line label in the rounded face (the plain face where no rounded one is installed), sized to fit
// its text.
std::shared_ptr<kit::Label> roundedLabel(
    std::string text, double size, kit::FontWeight weight, const kit::Color& color);

// The height a label's text takes, or `fallback` when it lays out to nothing.
double naturalHeight(const kit::Label& label, double fallback);

// How a text field sits in its faint rounded box: the box's corner radius, the field's distance from
// the box's left and right edges and from its bottom, the field's height and its font size.
struct FieldBoxLook {
    double cornerRadius;
    double sideInset;
    double bottomInset;
    double fieldHeight;
    double fontSize;
};

// A one-line text field (light text, a placeholder, truncated at its tail) in a faint rounded box.
struct FieldBox {
    std::shared_ptr<kit::View> box;
    std::shared_ptr<kit::TextField> field;
};

// The box at `frame` with its field inside; the caller adds the box to its view.
FieldBox makeFieldBox(const kit::Rect& frame, std::string placeholder, const FieldBoxLook& look);

// Moves the box to `frame` and its field with it, at the same insets.
void placeFieldBox(const FieldBox& fieldBox, const kit::Rect& frame, const FieldBoxLook& look);

} // namespace vidar
