#pragma once

#include "platform/foundation/Errors.h"

namespace tarrow {

// A failure of on-device text recognition, with the domain and code the caller may print.
class OcrError : public DomainError
{
public:
    using DomainError::DomainError;
};

} // namespace tarrow
