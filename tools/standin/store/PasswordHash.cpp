#include "PasswordHash.h"

#include <crypt.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace tarrow::standin {

std::string PasswordHash::make(const std::string& password, unsigned long cost)
{
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // A null random source: libcrypt takes the salt from the system's random generator.
    if (!crypt_gensalt_rn("$y$", cost, nullptr, 0, salt, sizeof salt))
        throw std::runtime_error("cannot make a password salt");
    auto data = std::make_unique<crypt_data>();
    const char* hash = crypt_r(password.c_str(), salt, data.get());
    // libcrypt marks a failure with a hash that starts with '*'.
    if (!hash || hash[0] == '*') throw std::runtime_error("cannot hash a password");
    return hash;
}

bool PasswordHash::matches(const std::string& password, const std::string& hash)
{
    if (hash.empty() || hash[0] == '*') return false;
    auto data = std::make_unique<crypt_data>();
    const char* again = crypt_r(password.c_str(), hash.c_str(), data.get());
    if (!again || again[0] == '*' || std::strlen(again) != hash.size()) return false;
    // Compared in full, whatever differs first.
    unsigned char diff = 0;
    for (std::size_t i = 0; i < hash.size(); ++i)
        diff |= static_cast<unsigned char>(again[i] ^ hash[i]);
    return diff == 0;
}

} // namespace tarrow::standin
