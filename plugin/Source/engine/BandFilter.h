#pragma once

namespace vellumet
{
// One sample of a noise band: the same band-pass twice in series, each in
// transposed direct form II. c holds c0..c4 (c1 unused); z the four states.
inline double bandStep (const double* c, double x, double* z) noexcept
{
    const double u = c[0] * x + z[0];
    z[0] = -c[3] * u + z[1];
    z[1] = c[2] * x - c[4] * u;
    const double u2 = c[0] * u + z[2];
    z[2] = -c[3] * u2 + z[3];
    z[3] = c[2] * u - c[4] * u2;
    return u2;
}
} // namespace vellumet
