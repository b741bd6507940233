// The ramp's curved shapes in double precision, from their definitions
// alone: the independent model that the engine's fixed-point values are held
// to, within one host tempo unit.
#pragma once

#include <cmath>
#include <cstdint>

#include "tempo/ramp_shape.h"

namespace model {

// The value of `shape` at `x` (0 to 1) from start value a to stop value b.
// A ratio or a root needs both values above 0; otherwise the curve is the
// straight line between them.
inline double ShapeValue(std::int16_t shape, double a, double b, double x)
{
    const bool positive = a > 0 && b > 0;
    switch (shape) {
    case RAMP_EXPONENTIAL:
        if (positive)
            return a * std::pow(b / a, x);
        break;
    case RAMP_EASE_IN:
        return a + (b - a) * x * x;
    case RAMP_EASE_OUT:
        return a + (b - a) * (2 * x - x * x);
    case RAMP_EASE_IN_OUT:
        return a + (b - a) * x * x * (3 - 2 * x);
    case RAMP_RUNNER_2:
    case RAMP_RUNNER_3:
        if (positive) {
            const double q = shape == RAMP_RUNNER_2 ? 2 : 3;
            const double w = b / a;
            return a * std::pow(1 + (std::pow(w, q) - 1) * x, 1 / q);
        }
        break;
    default:
        break;
    }
    return a + (b - a) * x;
}

// The model's value `position` ticks into a ramp over `length` ticks, the
// position held to the region, as the engine holds it.
inline double ShapeValueAt(std::int16_t shape, std::int32_t a, std::int32_t b,
                           std::int64_t position, std::int32_t length)
{
    if (length <= 0 || position <= 0)
        return a;
    if (position >= length)
        return b;
    return ShapeValue(shape, a, b, static_cast<double>(position) / length);
}

}  // namespace model
