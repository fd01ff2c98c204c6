/*
 * Builds, combines, inverts and applies 4×4 transforms whose points are row vectors. The make
 * functions start from the identity and fill in only the terms they need, while concatenating()
 * and inverted() work on an indexable copy of the sixteen fields. apply() gives the raw
 * homogeneous result, and project() divides it by w to land back on a plane.
 */
#include "kit/Transform3D.h"

#include <array>
#include <cmath>

namespace kit {

namespace {

using Matrix = std::array<std::array<double, 4>, 4>;

Matrix toMatrix(const Transform3D& t)
{
    return { { { t.m11, t.m12, t.m13, t.m14 }, { t.m21, t.m22, t.m23, t.m24 }, { t.m31, t.m32, t.m33, t.m34 },
        { t.m41, t.m42, t.m43, t.m44 } } };
}

Transform3D fromMatrix(const Matrix& m)
{
    Transform3D t;
    t.m11 = m[0][0], t.m12 = m[0][1], t.m13 = m[0][2], t.m14 = m[0][3];
    t.m21 = m[1][0], t.m22 = m[1][1], t.m23 = m[1][2], t.m24 = m[1][3];
    t.m31 = m[2][0], t.m32 = m[2][1], t.m33 = m[2][2], t.m34 = m[2][3];
    t.m41 = m[3][0], t.m42 = m[3][1], t.m43 = m[3][2], t.m44 = m[3][3];
    return t;
}

} // namespace

Transform3D Transform3D::makeTranslation(double tx, double ty, double tz)
{
    Transform3D t;
    t.m41 = tx;
    t.m42 = ty;
    t.m43 = tz;
    return t;
}

Transform3D Transform3D::makeScale(double sx, double sy, double sz)
{
    Transform3D t;
    t.m11 = sx;
    t.m22 = sy;
    t.m33 = sz;
    return t;
}

Transform3D Transform3D::makeRotation(double angle, double x, double y, double z)
{
    double length = std::sqrt(x * x + y * y + z * z);
    // A zero, infinite or NaN axis has no direction to normalise, so the result is the identity.
    if (length == 0 || !std::isfinite(length))
        return {};
    x /= length;
    y /= length;
    z /= length;
    double c = std::cos(angle);
    double s = std::sin(angle);
    double k = 1 - c;
    // The transpose of the usual column-vector rotation matrix, because points are row vectors here.
    Transform3D t;
    // A quarter turn about z has c = 0, s = 1 and k = 1, which gives m12 = 1 and m21 = −1, so (1,
    // 0) goes to (0, 1).
    t.m11 = c + x * x * k;
    t.m12 = x * y * k + z * s;
    t.m13 = x * z * k - y * s;
    t.m21 = x * y * k - z * s;
    t.m22 = c + y * y * k;
    t.m23 = y * z * k + x * s;
    t.m31 = x * z * k + y * s;
    t.m32 = y * z * k - x * s;
    t.m33 = c + z * z * k;
    return t;
}

Transform3D Transform3D::makePerspective(double eyeDistance)
{
    Transform3D t;
    // Zero distance means no perspective. With a distance of 500, m34 is −0.002, so a point at z =
    // 100 gets w = 0.8 and appears 1.25 times as large.
    if (eyeDistance != 0)
        t.m34 = -1.0 / eyeDistance;
    return t;
}

Transform3D Transform3D::makeAffine(const AffineTransform& a)
{
    Transform3D t;
    t.m11 = a.a;
    t.m12 = a.b;
    t.m21 = a.c;
    t.m22 = a.d;
    t.m41 = a.tx;
    t.m42 = a.ty;
    return t;
}

bool Transform3D::isAffine() const
{
    // m34 is left out because it is multiplied by z, which is 0 on this plane. m44 must be 1
    // because affineTransform() does not divide by it.
    return m14 == 0 && m24 == 0 && m44 == 1;
}

AffineTransform Transform3D::affineTransform() const
{
    return { m11, m12, m21, m22, m41, m42 };
}

// The product is this · other, so the order matters. makeScale(2, 2).translated(10, 0) multiplies
// translation by scale, giving m41 = 20, and x = 1 becomes 22: moved to 11, then doubled.
Transform3D Transform3D::concatenating(const Transform3D& other) const
{
    Matrix a = toMatrix(*this);
    Matrix b = toMatrix(other);
    Matrix r {};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[i][k] * b[k][j];
            r[i][j] = sum;
        }
    }
    return fromMatrix(r);
}

std::optional<Transform3D> Transform3D::inverted() const
{
    // Gauss-Jordan elimination with partial pivoting.
    Matrix m = toMatrix(*this);
    // Every row operation on m is repeated on inv, so inv holds the inverse once m has been
    // reduced to the identity.
    Matrix inv = toMatrix(Transform3D {});
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row) {
            if (std::abs(m[row][column]) > std::abs(m[pivot][column]))
                pivot = row;
        }
        // No usable pivot means the matrix is singular, as with makeScale(1, 1, 0). The limit is
        // absolute, so a scale of 1e-13 is refused too.
        if (std::abs(m[pivot][column]) < 1e-12)
            return std::nullopt;
        std::swap(m[pivot], m[column]);
        std::swap(inv[pivot], inv[column]);
        // Read before the loop, which turns this very element into 1.
        double scale = 1.0 / m[column][column];
        for (int j = 0; j < 4; ++j) {
            m[column][j] *= scale;
            inv[column][j] *= scale;
        }
        for (int row = 0; row < 4; ++row) {
            if (row == column)
                continue;
            // Copied for the same reason: the first subtraction that reaches this column clears
            // the element.
            double factor = m[row][column];
            if (factor == 0)
                continue;
            for (int j = 0; j < 4; ++j) {
                m[row][j] -= factor * m[column][j];
                inv[row][j] -= factor * inv[column][j];
            }
        }
    }
    return fromMatrix(inv);
}

Transform3D::Vector4 Transform3D::apply(double x, double y, double z, double w) const
{
    // The translation row is weighted by w, so w = 0 transforms a direction, without moving it.
    return {
        x * m11 + y * m21 + z * m31 + w * m41,
        x * m12 + y * m22 + z * m32 + w * m42,
        x * m13 + y * m23 + z * m33 + w * m43,
        x * m14 + y * m24 + z * m34 + w * m44,
    };
}

std::optional<Point> Transform3D::project(Point point) const
{
    Vector4 v = apply(point.x, point.y);
    // At w = 0 the point is level with the eye and the division has no result; below it the image
    // would come out mirrored. The small margin also keeps out enormous coordinates.
    if (v.w <= 1e-9)
        return std::nullopt;
    return Point { v.x / v.w, v.y / v.w };
}

} // namespace kit
