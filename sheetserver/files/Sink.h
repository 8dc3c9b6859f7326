#pragma once
// Where a writer puts its bytes: a file being saved, or a string in a test.

#include "files/SaveError.h"

#include <string>
#include <string_view>

namespace files {

class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(std::string_view bytes) = 0;
};

class StringSink : public Sink {
public:
    void write(std::string_view bytes) override { out.append(bytes); }
    std::string out;
};

}  // namespace files
