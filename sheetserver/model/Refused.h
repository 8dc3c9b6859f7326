#pragma once
// The refusal of the cell model: a change that the application would refuse.

#include <stdexcept>

namespace sheet {

// A change the application would refuse; what() says why, for a person.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace sheet
