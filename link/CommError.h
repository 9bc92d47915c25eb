// The error a serial-control property call raises: a readable description for the user.
#pragma once

#include <stdexcept>
#include <string>

class CommError : public std::runtime_error {
public:
    explicit CommError(const std::string& description) : std::runtime_error(description) {}
};
