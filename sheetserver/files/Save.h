#pragma once
// Saving a workbook's sheet in one of the two file formats that the application writes.

#include "files/SaveError.h"
#include "model/SheetView.h"

#include <string>

namespace files {

// Writes the sheet to `path` (a Windows path) in `format`. The file is written beside the target
// under a temporary name and renamed over it only when complete, so a failed save leaves no
// partial file and an existing file is replaced whole. Throws SaveError, saying for a person
// what failed and why.
void saveWorkbook(const sheet::SheetView& sheet, const std::string& path, int format);

}  // namespace files
