#pragma once
// Saving a workbook's sheet in one of the two file formats that the application writes.

#include "model/SheetView.h"

#include <string>

namespace files {

constexpr int kHtml = 44;          // xlHtml
constexpr int kWorkbook = -4143;   // xlWorkbookNormal: a BIFF8 workbook

struct SaveResult {
    bool ok = false;
    std::string error;  // for a person: what failed and why
};

// Writes the sheet to `path` (a Windows path) in `format`. The file is written beside the target
// under a temporary name and renamed over it only when complete, so a failed save leaves no
// partial file and an existing file is replaced whole.
SaveResult saveWorkbook(const sheet::SheetView& sheet, const std::string& path, int format);

}  // namespace files
