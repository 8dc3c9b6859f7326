#pragma once
// Where a writer puts its bytes: a file being saved, or a string in a test.

#include <stdexcept>
#include <string>
#include <string_view>

namespace files {

// A save that cannot go on: the text is for a person and ends up in the SaveAs error.
class SaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
