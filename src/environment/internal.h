#pragma once
// What the files of hs_reg share among themselves and nobody else uses.

#include <QString>

namespace hs_reg::internal {

// The settled user name back to none (part of ResetState).
void ResetIdentification();

// Versions no longer kept, the tag and the files back to the defaults (part
// of ResetState).
void ResetVersions();

// The program's folder, when the installation tree found that the settings
// file cannot hold its path (its "bin" and "doc" keys are then stored empty);
// empty otherwise. FolderProblems says so.
QString& UnstoredProgramFolder();

} // namespace hs_reg::internal
