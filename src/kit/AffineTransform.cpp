/*
 * Implements the matrix work behind the transform type: rotation, composition, inversion and
 * bounding boxes, all under the convention that points are row vectors multiplied from the left.
 */
#include "kit/AffineTransform.h"

#include <cmath>

namespace kit {

AffineTransform AffineTransform::makeRotation(double angle)
{
    // The angle is in radians; the point (1, 0) goes to (cosine, sine).
    double cosine = std::cos(angle);
    double sine = std::sin(angle);
    return { cosine, sine, -sine, cosine, 0, 0 };
}

AffineTransform AffineTransform::concatenating(const AffineTransform& o) const
{
    // Row-vector convention: p·this·other.
    return {
        a * o.a + b * o.c,
        a * o.b + b * o.d,
        c * o.a + d * o.c,
        c * o.b + d * o.d,
        tx * o.a + ty * o.c + o.tx,
        tx * o.b + ty * o.d + o.ty,
    };
}

std::optional<AffineTransform> AffineTransform::inverted() const
{
    double determinant = a * d - b * c;
    if (determinant == 0 || !std::isfinite(determinant))
        return std::nullopt;
    double ia = d / determinant;
    double ib = -b / determinant;
    double ic = -c / determinant;
    double id = a / determinant;
    // The inverse undoes the translation in already inverted axes: for x' = 2x + 10, ia is 0.5 and
    // the new tx is -5, so 12 maps back to 1.
    return AffineTransform { ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id) };
}

Rect AffineTransform::apply(const Rect& rect) const
{
    // A rotation can make any corner the extreme one, so all four are mapped. A quarter turn takes
    // a 2 by 1 rectangle at the origin to x from -1 to 0 and y from 0 to 2, up to rounding.
    Point corners[] = {
        apply(Point { rect.minX(), rect.minY() }),
        apply(Point { rect.maxX(), rect.minY() }),
        apply(Point { rect.minX(), rect.maxY() }),
        apply(Point { rect.maxX(), rect.maxY() }),
    };
    double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const auto& corner : corners) {
        x0 = std::min(x0, corner.x);
        x1 = std::max(x1, corner.x);
        y0 = std::min(y0, corner.y);
        y1 = std::max(y1, corner.y);
    }
    return { x0, y0, x1 - x0, y1 - y0 };
}

} // namespace kit
