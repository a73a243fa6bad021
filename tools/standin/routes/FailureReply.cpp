// What a request that failed inside the stand-in is answered.
#include "Standin.h"

#include <httplib.h>

namespace tarrow::standin {

void replyFailure(const httplib::Request& req, httplib::Response& res, std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const StoreError& e) {
        if (e.cannotWrite()) {
            // Said as the hosted services say a server-side failure, with a code the application
            // shows a reason for: nothing the user did was wrong, nothing was kept.
            const std::string message = "The offline data could not be saved: the disk may be full.";
            if (req.path.rfind("/auth/", 0) == 0)
                return reply(res, 500,
                             Json{{"code", 500}, {"error_code", "offline_storage_failed"}, {"msg", message}});
            return reply(res, 500,
                         Json{{"code", "offline_storage_failed"},
                              {"details", nullptr},
                              {"hint", nullptr},
                              {"message", message}});
        }
    } catch (...) {
    }
    reply(res, 500, Json{{"error", "Internal error"}});
}

} // namespace tarrow::standin
