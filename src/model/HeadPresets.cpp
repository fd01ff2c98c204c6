/*
 * Holds two constant tables, the ready-made looks and the first statuses, and hands out references
 * to them. Each look is a row of fifteen numbers that a helper spreads over the fields of
 * OwnerAppearance. Both tables are function-local statics, so they are built once even when
 * threads race for the first call, and the references stay valid until the program exits.
 */
#include "model/HeadPresets.h"

#include <array>

namespace vidar {

namespace {

// A look from its fifteen axes in field order, in the kawaii style.
OwnerAppearance kawaiiLook(const std::array<int64_t, 15>& v)
{
    // Position alone decides the field, so swapping two numbers in a row still compiles and
    // quietly changes the look. In the first row, 2, 0, 4 means skinIndex 2, hairStyle 0 and
    // hairIndex 4.
    return { .skinIndex = v[0],
        .hairStyle = v[1],
        .hairIndex = v[2],
        .hoodieIndex = v[3],
        .blush = v[4],
        .earring = v[5],
        .tattoo = v[6],
        .glasses = v[7],
        .beard = v[8],
        .eyeSymbol = v[9],
        .chestIcon = v[10],
        .browWeight = v[11],
        .jaw = v[12],
        .eyeScale = v[13],
        .noseSize = v[14],
        .styleRaw = "kawaii" };
}

} // namespace

const std::vector<OwnerAppearance>& HeadPresets::all()
{
    static const std::vector<OwnerAppearance> looks {
        kawaiiLook({ 2, 0, 4, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }),
        kawaiiLook({ 4, 2, 0, 3, 0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 1 }),
        kawaiiLook({ 0, 4, 1, 1, 1, 2, 0, 1, 0, 0, 1, 0, 0, 0, 0 }),
        kawaiiLook({ 3, 2, 0, 0, 0, 0, 0, 0, 4, 0, 1, 2, 2, 1, 2 }),
        kawaiiLook({ 1, 0, 5, 2, 2, 1, 1, 0, 0, 2, 3, 0, 0, 0, 0 }),
        kawaiiLook({ 2, 1, 2, 1, 0, 0, 0, 2, 0, 0, 4, 1, 1, 1, 1 }),
        kawaiiLook({ 4, 3, 5, 0, 3, 1, 0, 0, 0, 6, 5, 0, 0, 0, 0 }),
        kawaiiLook({ 3, 5, 0, 3, 0, 0, 2, 0, 1, 0, 1, 1, 2, 2, 2 }),
        kawaiiLook({ 1, 4, 3, 2, 2, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0 }),
        kawaiiLook({ 3, 1, 4, 3, 0, 0, 3, 1, 0, 1, 1, 0, 1, 2, 1 }),
    };
    return looks;
}

const std::vector<HeadPresets::StartState>& HeadPresets::startStates()
{
    // Only "Free" carries an availability key.
    static const std::vector<StartState> states {
        { .title = "Working", .emoji = "\U0001F4BC", .activity = "working", .availability = std::nullopt },
        { .title = "Chilling",
            .emoji = "\U0001F438",
            .activity = "just_vibing",
            .availability = std::nullopt },
        { .title = "Gaming", .emoji = "\U0001F3AE", .activity = "gaming", .availability = std::nullopt },
        { .title = "Free", .emoji = "\U0001F440", .activity = "around", .availability = "available" },
    };
    return states;
}

} // namespace vidar
