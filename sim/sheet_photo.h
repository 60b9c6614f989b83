#pragma once

#include "sheet_render.h"

#include <cstdint>
#include <vector>

namespace armsim {

// How a phone camera sees the sheet on one occasion: each value drawn from the seed, so a
// photo can be made again exactly.
struct PhotoShot {
    double tilt_degrees = 0;    // the camera's slant against the paper's normal, 0-25
    double tilt_direction = 0;  // which way it slants, radians
    double turn_degrees = 0;    // the paper turned in the picture, within ±15
    double fill = 0.7;          // the sheet's longer side as a share of the picture's
    double shift_x = 0;         // where the sheet stands in the room left, -1..1
    double shift_y = 0;         //   and in the room above and below
    double light_amount = 0;    // the light falls off by up to this share (0-0.3) ...
    double light_direction = 0; // ... toward this direction, radians
    double vignette = 0;        // the corners darker by this share
    double blur_sigma = 0;      // pixels
    double noise_sigma = 0;     // grey levels
    int jpeg_quality = 85;
    std::uint32_t noise_seed = 0;

    static PhotoShot from_seed(std::uint32_t seed);
};

// The picture's size: a phone photo's, 4:3.
struct PhotoSize {
    static constexpr int long_side = 2400;
    static constexpr int short_side = 1800;
};

// The sheet photographed: the paper on a darker table, in perspective, turned, under
// uneven light, blurred, noisy, JPEG-compressed. `sheet` is the sheet in the writer's
// view at any scale (the finer, the sharper the photo). Returns the JPEG bytes.
std::vector<std::uint8_t> photograph_sheet(const SheetImage& sheet, const PhotoShot& shot);

// The scale (pixels per unit) at which to render the sheet for the picture: its longer
// side then holds about as many pixels as the picture's.
double photo_render_scale(const InkSheet& sheet);

} // namespace armsim
