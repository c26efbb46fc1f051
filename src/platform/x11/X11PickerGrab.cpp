/*
 * Each method fetches Qt's X connection afresh and gives up quietly when there is none, so no call
 * needs a check beforehand. A caller prepares a window with makeOverlay, shows it, then takes both
 * devices with grabInput and hands them back with releaseInput. The two grabs stand or fall
 * together, and m_held records that both were obtained.
 */
#include "platform/x11/X11PickerGrab.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace velmo {

namespace {
    xcb_connection_t* pickerConnection()
    {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return x11 ? x11->connection() : nullptr;
    }

    // xcb allocates replies and errors with malloc, so they are released with free, not delete.
    template <typename Reply> using PickerReply = std::unique_ptr<Reply, decltype(&std::free)>;
} // namespace

bool X11PickerGrab::available() const { return pickerConnection() != nullptr; }

bool X11PickerGrab::makeOverlay(quintptr window)
{
    xcb_connection_t* conn = pickerConnection();
    if (!conn || window == 0)
        return false;
    const uint32_t on = 1;
    // The window manager looks at this attribute when the window is mapped, so it has to be set
    // before the window is shown.
    xcb_void_cookie_t cookie
        = xcb_change_window_attributes_checked(conn, xcb_window_t(window), XCB_CW_OVERRIDE_REDIRECT, &on);
    // Waits for the server's verdict; a null error means the change was accepted.
    PickerReply<xcb_generic_error_t> error(xcb_request_check(conn, cookie), &std::free);
    return !error;
}

void X11PickerGrab::flush()
{
    // The server handles one client's requests in order, so once this reply is here, everything
    // sent earlier has been processed. The focus itself is of no interest.
    if (xcb_connection_t* conn = pickerConnection())
        PickerReply<xcb_get_input_focus_reply_t>(
            xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr), &std::free);
}

PickerGrab::Outcome X11PickerGrab::grabInput(quintptr window)
{
    xcb_connection_t* conn = pickerConnection();
    if (!conn || window == 0)
        return Outcome::refused;
    const auto id = xcb_window_t(window);
    // Owner events: our own windows (one overlay per screen) get their pointer events as usual.
    PickerReply<xcb_grab_keyboard_reply_t> keyboard(
        xcb_grab_keyboard_reply(
            conn, xcb_grab_keyboard(conn, 1, id, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr),
        &std::free);
    // A window that is not yet viewable gets its own outcome, apart from a plain refusal; a
    // missing reply counts as refused.
    if (!keyboard || keyboard->status != XCB_GRAB_STATUS_SUCCESS)
        return keyboard && keyboard->status == XCB_GRAB_STATUS_NOT_VIEWABLE ? Outcome::notViewable : Outcome::refused;
    const uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION
        | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
    PickerReply<xcb_grab_pointer_reply_t> pointer(xcb_grab_pointer_reply(conn,
                                                      xcb_grab_pointer(conn, 1, id, events, XCB_GRAB_MODE_ASYNC,
                                                          XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                                                      nullptr),
        &std::free);
    // Without the pointer the keyboard must not stay grabbed, or other applications would get no
    // keys while the caller believes nothing is held.
    if (!pointer || pointer->status != XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(conn, XCB_CURRENT_TIME);
        flush();
        return pointer && pointer->status == XCB_GRAB_STATUS_NOT_VIEWABLE ? Outcome::notViewable : Outcome::refused;
    }
    m_held = true;
    return Outcome::grabbed;
}

void X11PickerGrab::releaseInput()
{
    xcb_connection_t* conn = pickerConnection();
    if (!conn || !m_held)
        return;
    // Cleared first, so a second release does nothing.
    m_held = false;
    xcb_ungrab_pointer(conn, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(conn, XCB_CURRENT_TIME);
    flush();
}

} // namespace velmo
