#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace velmo {

// Owns an xcb reply (freed with free()) together with the X error its request ended in, so that a failed
// request is told apart from an empty answer instead of being dropped. Any thread.
//
//     XcbReply reply(conn, xcb_get_property(conn, ...), xcb_get_property_reply);
//     if (!reply) qCDebug(...) << "failed with X error" << reply.error();
template <typename T> class XcbReply {
public:
    XcbReply() = default;
    explicit XcbReply(T* reply)
        : m_reply(reply)
    {
    }
    template <typename Cookie>
    XcbReply(xcb_connection_t* conn, Cookie cookie, T* (*replyOf)(xcb_connection_t*, Cookie, xcb_generic_error_t**))
    {
        xcb_generic_error_t* error = nullptr;
        m_reply.reset(replyOf(conn, cookie, &error));
        if (error) {
            m_error = error->error_code;
            std::free(error);
        }
    }

    T* get() const { return m_reply.get(); }
    T* operator->() const { return m_reply.get(); }
    explicit operator bool() const { return bool(m_reply); }
    // The X error code of the failed request (BadWindow, ...); 0 when it did not fail with one.
    uint8_t error() const { return m_error; }

private:
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> m_reply;
    uint8_t m_error = 0;
};

// The X error code of a checked request without a reply (an `_checked` request); 0 when it succeeded.
// Waits for the server's answer.
inline uint8_t xcbRequestError(xcb_connection_t* conn, xcb_void_cookie_t cookie)
{
    xcb_generic_error_t* error = xcb_request_check(conn, cookie);
    if (!error)
        return 0;
    const uint8_t code = error->error_code;
    std::free(error);
    return code;
}

} // namespace velmo
