#pragma once
// The BIFF8 workbook stream (file format -4143) of a whole sheet, made of the records of
// BiffRecords.h.

#include "files/BiffRecords.h"
#include "model/SheetView.h"

#include <string>

namespace files::biff {

// The Workbook stream of a one-sheet workbook, padded to kMinStreamSize. Throws SaveError for
// a sheet that the format cannot hold.
std::string workbookStream(const sheet::SheetView& sheet);

}  // namespace files::biff
