// ImageSurface: the drawing surface of our own that metafiles are played
// onto, over an image in memory. A picture is stretched onto its
// destination by nearest pixel; only the pixels inside both the clip and the
// image are touched.
#include <qorvex/qorvex.h>

#include <algorithm>
#include <cstdint>

namespace QorvexR {

ImageSurface::ImageSurface(std::int32_t width, std::int32_t height, Color clear) {
  image_.width = std::max(width, 0);
  image_.height = std::max(height, 0);
  image_.pixels.assign(static_cast<std::size_t>(image_.width) * static_cast<std::size_t>(image_.height), clear.argb);
  clip_ = {0, 0, image_.width, image_.height};
}

void ImageSurface::DrawImage(Rect dest, const Image& img) {
  if (dest.width <= 0 || dest.height <= 0 || img.width <= 0 || img.height <= 0 ||
      img.pixels.size() < static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height))
    return;
  // Surface pixels of the destination.
  const std::int64_t left = std::int64_t{dest.x} + origin_.x, top = std::int64_t{dest.y} + origin_.y;
  const std::int64_t x0 = std::max<std::int64_t>({left, clip_.x, 0});
  const std::int64_t y0 = std::max<std::int64_t>({top, clip_.y, 0});
  const std::int64_t x1 = std::min<std::int64_t>({left + dest.width, std::int64_t{clip_.x} + clip_.width, image_.width});
  const std::int64_t y1 = std::min<std::int64_t>({top + dest.height, std::int64_t{clip_.y} + clip_.height, image_.height});
  for (std::int64_t y = y0; y < y1; ++y) {
    const std::int64_t sy = (y - top) * img.height / dest.height;
    for (std::int64_t x = x0; x < x1; ++x) {
      const std::int64_t sx = (x - left) * img.width / dest.width;
      const std::uint32_t p = img.pixels[static_cast<std::size_t>(sy * img.width + sx)];
      if ((p >> 24) == 0) continue;  // fully transparent
      image_.pixels[static_cast<std::size_t>(y * image_.width + x)] = p;
    }
  }
}

}  // namespace QorvexR
