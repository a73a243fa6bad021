#pragma once

#include <optional>
#include <string>

namespace tarrow::standin {

// A spent refresh token's successor as the store keeps it for the retry window: sealed so that only
// the holder of the spent token can open it (AES-256-GCM under a key derived from the spent token
// and a random nonce through HKDF-SHA256). Sealed with another token, or changed since, it does not
// open.
class SuccessorSeal
{
public:
    // Text for the store; throws std::runtime_error when the library fails.
    static std::string seal(const std::string& spent, const std::string& successor);
    // nullopt when the text was not sealed with spent, was changed, or is of another format.
    static std::optional<std::string> open(const std::string& spent, const std::string& sealed);
};

} // namespace tarrow::standin
