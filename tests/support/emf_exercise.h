// One run of the metafile, bitmap and presentation readers over arbitrary
// bytes, shared by the fuzz target and the test that replays its corpus.
#ifndef QORVEX_TESTS_SUPPORT_EMF_EXERCISE_H
#define QORVEX_TESTS_SUPPORT_EMF_EXERCISE_H

#include <cstdint>
#include <span>

namespace qtest {

// Takes bytes as an enhanced metafile (checked, played onto a small surface,
// embedded in another), as a DIB and as an object's cached presentation.
// False when a metafile made from them fails our own reader.
bool ExerciseMetafileBytes(std::span<const std::uint8_t> bytes);

}  // namespace qtest

#endif  // QORVEX_TESTS_SUPPORT_EMF_EXERCISE_H
