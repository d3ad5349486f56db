#pragma once
// What the files of hs_reg share among themselves and nobody else uses.

namespace hs_reg::internal {

// The settled user name back to none (part of ResetState).
void ResetIdentification();

} // namespace hs_reg::internal
