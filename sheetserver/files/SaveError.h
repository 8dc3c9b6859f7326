#pragma once
// The refusal of a save.

#include <stdexcept>

namespace files {

// A save that cannot go on: the text is for a person and is what SaveAs answers.
class SaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace files
