/*
 * Feeds the same bytes to three readers and parses again whatever metafile each accepted input
 * produces. Refused input is no failure.
 */
#include "support/emf_exercise.h"

#include <vector>

#include <qorvex/qorvex.h>

#include "drawing/embedded_object.h"
#include "drawing/emf.h"

namespace qtest {
namespace {

bool Valid(const std::vector<std::uint8_t>& made) {
  QorvexR::emf::Header h;
  return QorvexR::emf::Parse(made, h) == QorvexR::emf::kOk;
}

}  // namespace

bool ExerciseMetafileBytes(std::span<const std::uint8_t> bytes) {
  using namespace QorvexR;
  bool ok = true;
  emf::Header h;
  if (emf::Parse(bytes, h) == emf::kOk) {
    ImageSurface g(16, 16);
    emf::Play(bytes, g, {0, 0, 16, 16});
    ok = ok && Valid(emf::Embed(bytes, 16, 16));
  }
  Image img;
  // After an earlier failure the && skips building and checking, but the decoders still run on the
  // bytes.
  if (emf::DecodeDib(bytes, img)) ok = ok && Valid(emf::FromImage(img));
  std::vector<std::uint8_t> drawn;
  if (RenderPresentationStream(bytes, 24, 12, drawn) == kPresentationDrawn) ok = ok && Valid(drawn);
  return ok;
}

}  // namespace qtest
