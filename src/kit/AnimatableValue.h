#pragma once

#include "kit/Color.h"
#include "kit/Geometry.h"
#include "kit/Path.h"
#include "kit/Transform3D.h"

#include <string_view>
#include <variant>

namespace kit {

// A value of one animatable layer property, as animations read, interpolate and present it.
using AnimatableValue = std::variant<bool, double, Point, Size, Rect, Color, Transform3D, Path>;

// The property names under which layers expose their animatable values. Animations use these names
// (and sub-paths of them such as "position.y" or "transform.scale", which resolve to a whole value of
// the named property).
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

} // namespace kit
