#pragma once

#include <string>

namespace tarrow::standin {

// Salted one-way password hashes (yescrypt through libcrypt). Only the hash is ever stored.
struct PasswordHash
{
    // cost 0 is libcrypt's default; a lower one is for stores that end with the process.
    static std::string make(const std::string& password, unsigned long cost = 0);
    static bool matches(const std::string& password, const std::string& hash);
};

} // namespace tarrow::standin
