#pragma once

#include "ConnectionGate.h"

#include <string>

namespace tarrow::standin {

// What the headers of a request with a body decide in the application's own stand-in, before any
// of the body is read: a route nobody serves, or a key or bearer the route needs and the request
// lacks, is refused at once in the route's own error shape; the web sign-up, which needs no key,
// takes a small body only.
ConnectionGate::Admit applicationAdmission(std::string anonKey, std::string speechKey);

class Standin;

// What a request whose body came too late is answered instead of 408, from its headers: what
// applicationAdmission refuses with 401, and a bearer the table and user routes refuse (looked up
// under the state's lock).
ConnectionGate::Admit lateRefusal(Standin& standin, std::string speechKey);

// The body the web sign-up may have: a few short fields.
constexpr std::size_t kSignupBodyBytes = 64 * 1024;

} // namespace tarrow::standin
