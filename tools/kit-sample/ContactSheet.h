#pragma once

#include "kit/Layer.h"

#include <memory>

// The contact sheet: one cell per primitive of the layer toolkit, labelled, on a dark page.
namespace sample {

inline constexpr kit::Size kSheetSize { 960, 640 };

std::shared_ptr<kit::Layer> makeContactSheet();

} // namespace sample
