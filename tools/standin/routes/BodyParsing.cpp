// Reading what clients send: JSON and MessagePack within fixed bounds, in time linear in their size.
#include "BodyParsing.h"

#include <httplib.h>

#include <unordered_map>

namespace tarrow::standin {

namespace {
// Builds the value in time linear in its size. The library's own builder looks every key up in
// the members built so far (an insertion-ordered list), which grows with the square of an
// object's members; here a hash of each open object's keys finds a repeated key instead. Stops
// at the first level too deep, object too wide or array too long (MessagePack declares an array's
// length first: one too long is refused before any of it is read).
class BoundedBuilder
{
public:
    explicit BoundedBuilder(Json& out) : m_root(out) {}

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return put(Json(v)); }
    bool string(Json::string_t& v) { return put(Json(std::move(v))); }
    bool binary(Json::binary_t& v) { return put(Json(std::move(v))); }
    bool start_object(std::size_t n)
    {
        return (n == std::size_t(-1) || n <= kMaxMembers) && open(Json::object());
    }
    bool key(Json::string_t& k)
    {
        Frame& f = m_stack.back();
        if (++f.members > kMaxMembers) return false;
        auto& members = static_cast<Json::object_t::Container&>(f.value->get_ref<Json::object_t&>());
        const auto [at, fresh] = f.keys.try_emplace(k, members.size());
        if (fresh) members.emplace_back(std::move(k), Json());
        f.slot = &members[at->second].second; // a repeated key: the last value counts
        return true;
    }
    bool end_object() { return m_stack.pop_back(), true; }
    bool start_array(std::size_t n)
    {
        return (n == std::size_t(-1) || n <= kMaxItems) && open(Json::array());
    }
    bool end_array() { return m_stack.pop_back(), true; }
    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception&)
    {
        return false;
    }

private:
    struct Frame
    {
        Json* value;
        std::unordered_map<std::string, std::size_t> keys;
        std::size_t members = 0;
        Json* slot = nullptr;
    };

    // Where the next value goes, nullptr past an array's cap; an open container is not moved until
    // it is closed.
    Json* place(Json value)
    {
        if (m_stack.empty()) return &(m_root = std::move(value));
        Frame& f = m_stack.back();
        if (f.value->is_array()) {
            auto& items = f.value->get_ref<Json::array_t&>();
            if (items.size() >= kMaxItems) return nullptr;
            items.push_back(std::move(value));
            return &items.back();
        }
        *f.slot = std::move(value);
        return f.slot;
    }
    bool put(Json value) { return place(std::move(value)) != nullptr; }
    bool open(Json container)
    {
        if (m_stack.size() >= std::size_t(kMaxNesting)) return false;
        Json* at = place(std::move(container));
        if (!at) return false;
        m_stack.push_back(Frame{at, {}, 0, nullptr});
        return true;
    }

    Json& m_root;
    std::vector<Frame> m_stack;
};
} // namespace

Json parseBounded(const std::string& bytes, bool msgpack)
{
    Json out;
    BoundedBuilder builder(out);
    const bool ok = msgpack ? Json::sax_parse(bytes, &builder, Json::input_format_t::msgpack, true)
                            : Json::sax_parse(bytes, &builder);
    return ok ? out : Json(Json::value_t::discarded);
}

namespace {
// The body a route's wrapper parsed for the request this thread is serving.
struct ParsedBody
{
    const httplib::Request* request = nullptr;
    std::optional<Json> body;
};
thread_local ParsedBody t_parsed;

} // namespace

ParsedBodyScope::ParsedBodyScope(const httplib::Request& req, bool parse)
{
    if (!parse || req.body.empty()) return;
    Json parsed = parseBounded(req.body);
    t_parsed.request = &req;
    t_parsed.body = parsed.is_discarded() ? std::nullopt : std::optional<Json>(std::move(parsed));
}

ParsedBodyScope::~ParsedBodyScope()
{
    t_parsed = {};
}

std::optional<Json> parseBody(const httplib::Request& req)
{
    if (req.body.empty()) return Json::object();
    if (t_parsed.request == &req) {
        t_parsed.request = nullptr;
        return std::move(t_parsed.body);
    }
    Json parsed = parseBounded(req.body);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

} // namespace tarrow::standin
