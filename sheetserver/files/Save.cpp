#include "files/Save.h"

namespace files {

SaveResult saveWorkbook(const sheet::SheetView&, const std::string&, int format) {
    return {false, "Saving in file format " + std::to_string(format) + " is not written yet."};
}

}  // namespace files
