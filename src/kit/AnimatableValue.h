#pragma once

#include "kit/Color.h"
#include "kit/Geometry.h"
#include "kit/Path.h"
#include "kit/Transform3D.h"

#include <optional>
#include <string_view>
#include <variant>

namespace kit {

// A value of one animatable layer property, as animations read, interpolate and present it.
using AnimatableValue = std::variant<bool, double, Point, Size, Rect, Color, Transform3D, Path>;

// The value `fraction` of the way from `from` to `to`. Fractions outside 0...1 extrapolate (springs
// overshoot). Numbers, points, sizes, rectangles and colours go component by component. Transforms
// that map the plane to itself are split into translation, rotation, scale and skew, which move
// separately (a turn stays a turn instead of shrinking through the middle); other transforms go
// element by element. Paths of the same structure move point by point. Values that cannot be blended
// (booleans, paths of different structure, values of different types) switch from `from` to `to` at
// the halfway point.
AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double fraction);

// The property names under which layers expose their animatable values. Animations use these names
// as key paths, and the sub-paths in LayerKeyPath below.
namespace LayerKey {
inline constexpr std::string_view bounds = "bounds";
inline constexpr std::string_view position = "position";
inline constexpr std::string_view anchorPoint = "anchorPoint";
inline constexpr std::string_view zPosition = "zPosition";
inline constexpr std::string_view transform = "transform";
inline constexpr std::string_view opacity = "opacity";
inline constexpr std::string_view hidden = "hidden";
inline constexpr std::string_view backgroundColor = "backgroundColor";
inline constexpr std::string_view cornerRadius = "cornerRadius";
inline constexpr std::string_view borderColor = "borderColor";
inline constexpr std::string_view borderWidth = "borderWidth";
inline constexpr std::string_view shadowColor = "shadowColor";
inline constexpr std::string_view shadowOpacity = "shadowOpacity";
inline constexpr std::string_view shadowOffset = "shadowOffset";
inline constexpr std::string_view shadowRadius = "shadowRadius";
inline constexpr std::string_view shadowPath = "shadowPath";
// ShapeLayer
inline constexpr std::string_view path = "path";
inline constexpr std::string_view fillColor = "fillColor";
inline constexpr std::string_view strokeColor = "strokeColor";
inline constexpr std::string_view lineWidth = "lineWidth";
inline constexpr std::string_view lineDashPhase = "lineDashPhase";
// GradientLayer
inline constexpr std::string_view startPoint = "startPoint";
inline constexpr std::string_view endPoint = "endPoint";
// TextLayer
inline constexpr std::string_view foregroundColor = "foregroundColor";
inline constexpr std::string_view fontSize = "fontSize";
} // namespace LayerKey

// Key paths that animate one part of a property, each a number.
//
// "position.x" and "position.y" replace that coordinate of the position.
//
// The "transform." paths compose with the layer's transform instead of replacing parts of it: the
// presented transform is the layer's transform (or what a "transform" animation presents) with the
// scale and then the rotations applied first, in the layer's own space about its anchor point, and the
// translation applied last, in the superlayer's space. A "transform.scale" of 1.05 on a layer turned by
// 0.1 rad thus shows it turned and 5 % larger, and "transform.translation.y" of -14 shows it 14 points
// lower wherever its transform puts it. Without such an animation the parts are 1 (scale) and 0.
namespace LayerKeyPath {
inline constexpr std::string_view positionX = "position.x";
inline constexpr std::string_view positionY = "position.y";
// Both x and y scale.
inline constexpr std::string_view transformScale = "transform.scale";
inline constexpr std::string_view transformScaleX = "transform.scale.x";
inline constexpr std::string_view transformScaleY = "transform.scale.y";
// Radians, counter-clockwise; "transform.rotation" is the rotation about z.
inline constexpr std::string_view transformRotation = "transform.rotation";
inline constexpr std::string_view transformRotationZ = "transform.rotation.z";
inline constexpr std::string_view transformRotationY = "transform.rotation.y";
inline constexpr std::string_view transformTranslationX = "transform.translation.x";
inline constexpr std::string_view transformTranslationY = "transform.translation.y";
} // namespace LayerKeyPath

} // namespace kit
