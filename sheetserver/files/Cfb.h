#pragma once
// A compound file (version 3, 512-byte sectors) that holds one stream in its root storage.

#include "files/Sink.h"

#include <string>
#include <string_view>

namespace files::cfb {

// Writes the header, the stream, the directory and the FAT (with DIFAT sectors when the FAT
// outgrows the header's 109 entries). The stream must be at least 4096 bytes long: shorter
// streams belong in a mini stream, which this writer does not make.
void write(std::string_view stream, const std::u16string& name, Sink& out);

}  // namespace files::cfb
