#pragma once

#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "model/RigPreset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vidar {

// Readable failures for whole looks.
inline void PrintTo(const RigPreset& p, std::ostream* out)
{
    *out << "{skin " << p.skinIndex << ", hairStyle " << int(p.hairStyle) << ", hair " << p.hairIndex
         << ", hoodie " << p.hoodieIndex << ", blush " << int(p.blush) << ", earring " << int(p.earring)
         << ", tattoo " << int(p.tattoo) << ", glasses "
         << (p.glassesIndex ? std::to_string(*p.glassesIndex) : std::string("none")) << ", facialHair "
         << int(p.facialHair) << ", eyeSymbol " << int(p.eyeSymbol) << ", chestIcon " << int(p.chestIcon)
         << ", levels " << p.browWeight << "/" << p.jaw << "/" << p.eyeScale << "/" << p.noseSize << "}";
}

} // namespace vidar

namespace test {

// A random source for rigs that answers every draw from [low, high) the same way: `fraction` of the
// way from low to high (0.5, the middle, by default, which puts saccades at rest), except draws from
// the ranges listed in `answers`, which get the value given there. Copies share nothing.
struct FixedRandom {
    struct Answer {
        double low, high, value;
    };
    double fraction { 0.5 };
    std::vector<Answer> answers;

    double operator()(double low, double high) const
    {
        for (const auto& answer : answers) {
            if (answer.low == low && answer.high == high)
                return answer.value;
        }
        return low + fraction * (high - low);
    }
};

// The layer of the tree with the given name, for tests that disturb a layer on purpose.
inline std::shared_ptr<kit::Layer> mutableLayer(
    const std::shared_ptr<kit::Layer>& layer, const std::string& name)
{
    if (layer->name() == name)
        return layer;
    for (const auto& sublayer : layer->sublayers()) {
        if (auto found = mutableLayer(sublayer, name))
            return found;
    }
    return nullptr;
}

// The names of a layer's sublayers, in order (bottom to top).
inline std::vector<std::string> sublayerNames(const kit::Layer& layer)
{
    std::vector<std::string> names;
    for (const auto& sublayer : layer.sublayers())
        names.push_back(sublayer->name());
    return names;
}

// Every layer of the tree with the given name, depth first.
inline void collectNamed(
    const kit::Layer& layer, const std::string& name, std::vector<const kit::Layer*>& out)
{
    if (layer.name() == name)
        out.push_back(&layer);
    for (const auto& sublayer : layer.sublayers())
        collectNamed(*sublayer, name, out);
}

inline std::vector<const kit::Layer*> findAll(const kit::Layer& root, const std::string& name)
{
    std::vector<const kit::Layer*> found;
    collectNamed(root, name, found);
    return found;
}

inline const kit::ShapeLayer* findShape(const kit::Layer& root, const std::string& name)
{
    auto found = findAll(root, name);
    if (found.size() != 1) {
        ADD_FAILURE() << found.size() << " layers named " << name;
        return nullptr;
    }
    return dynamic_cast<const kit::ShapeLayer*>(found.front());
}

inline const kit::Layer* findLayer(const kit::Layer& root, const std::string& name)
{
    auto found = findAll(root, name);
    if (found.size() != 1) {
        ADD_FAILURE() << found.size() << " layers named " << name;
        return nullptr;
    }
    return found.front();
}

inline size_t countLayers(const kit::Layer& layer)
{
    size_t count = 1;
    for (const auto& sublayer : layer.sublayers())
        count += countLayers(*sublayer);
    return count;
}

// How many subpaths a path has (each begins with a move).
inline int subpathCount(const kit::Path& path)
{
    int count = 0;
    for (const auto& element : path.elements())
        count += element.kind == kit::Path::Element::Kind::moveTo ? 1 : 0;
    return count;
}

inline bool isFinite(const kit::Path& path)
{
    for (const auto& element : path.elements()) {
        for (int i = 0; i < element.pointCount(); ++i) {
            if (!std::isfinite(element.points[i].x) || !std::isfinite(element.points[i].y))
                return false;
        }
    }
    return true;
}

// Every path of the tree has only finite points.
inline bool allPathsFinite(const kit::Layer& layer)
{
    if (auto* shape = dynamic_cast<const kit::ShapeLayer*>(&layer)) {
        if (shape->path() && !isFinite(*shape->path()))
            return false;
    }
    for (const auto& sublayer : layer.sublayers()) {
        if (!allPathsFinite(*sublayer))
            return false;
    }
    return true;
}

inline void expectRectNear(const kit::Rect& actual, const kit::Rect& expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.minX(), expected.minX(), tolerance);
    EXPECT_NEAR(actual.minY(), expected.minY(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

} // namespace test
