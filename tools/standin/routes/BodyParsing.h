#pragma once

#include "Standin.h"

namespace tarrow::standin {

// Parses a request's body for the duration of its route, before the route's handler takes any
// lock; parseBody hands the result out once. Nothing is parsed when parse is false (a caller the
// routes refuse), and parseBody then parses when asked.
class ParsedBodyScope
{
public:
    ParsedBodyScope(const httplib::Request& req, bool parse);
    ~ParsedBodyScope();
    ParsedBodyScope(const ParsedBodyScope&) = delete;
    ParsedBodyScope& operator=(const ParsedBodyScope&) = delete;
};

} // namespace tarrow::standin
