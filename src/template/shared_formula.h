// z_cnv: the tokens of a shared formula (SHRFMLA) made into the tokens of
// one cell of its range.
#ifndef QORVEX_TEMPLATE_SHARED_FORMULA_H
#define QORVEX_TEMPLATE_SHARED_FORMULA_H

#include <cstdint>

namespace QorvexR {

// Rewrites the len token bytes at sptr in place for the cell at column sx,
// row sy: relative references of every class become plain references made
// absolute for the cell. Ver 1 for BIFF8, 0 for BIFF5. 0 on success; -1
// when a token is unknown or an operand would pass len, the tokens then
// left as they were.
int z_cnv(std::int32_t sx, std::int32_t sy, std::uint8_t* sptr, std::int32_t len, std::int32_t Ver);

}  // namespace QorvexR

#endif  // QORVEX_TEMPLATE_SHARED_FORMULA_H
