// The grades the benchmarks measure with.
#pragma once

#include "core/grade/grade.h"

namespace looks {

// Every one of the fifteen fields away from its default, by amounts a user would pick.
inline grade::Grade every_field()
{
    grade::Grade g;
    g.exposure = 20;
    g.contrast = 15;
    g.highlight = -30;
    g.shadow = 25;
    g.temp = 10;
    g.tint = -5;
    g.saturation = 20;
    g.zoom = 120;
    g.off_x = 5;
    g.off_y = -4;
    g.rotate = 7;
    g.crop_l = 5;
    g.crop_r = 5;
    g.crop_t = 4;
    g.crop_b = 4;
    return g;
}

}  // namespace looks
