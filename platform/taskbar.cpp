#include "platform/taskbar.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace ql {

namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// The window manager has taken the window (normal or iconic) when it carries WM_STATE.
bool managed(xcb_connection_t* c, xcb_window_t w, xcb_atom_t wmState)
{
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, wmState, wmState, 0, 2), nullptr);
    const bool yes = r && r->type == wmState && xcb_get_property_value_length(r) >= 4
                     && *static_cast<const uint32_t*>(xcb_get_property_value(r)) != 0;  // 0: withdrawn
    std::free(r);
    return yes;
}

} // namespace

void setInTaskbar(QWidget* window, bool inTaskbar)
{
    // Only the X11 platform talks to a window manager (an off-screen one may still answer as X11).
    if (!qGuiApp || QGuiApplication::platformName() != u"xcb" || !window->windowHandle())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const auto w = xcb_window_t(window->winId());
    const xcb_atom_t netState = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t skip = internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t wmState = internAtom(c, "WM_STATE");
    if (netState == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;

    if (managed(c, w, wmState)) {
        // A managed window's state belongs to the window manager: it is asked by a message.
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree)
            return;
        xcb_client_message_event_t ev;
        std::memset(&ev, 0, sizeof ev);
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = netState;
        ev.data.data32[0] = inTaskbar ? 0 : 1;  // remove / add
        ev.data.data32[1] = skip;
        ev.data.data32[3] = 1;  // from an application
        xcb_send_event(c, 0, tree->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
        std::free(tree);
    } else {
        // Not yet mapped: the hint is read from the property when the window manager takes it.
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, netState, XCB_ATOM_ATOM, 0, 1024), nullptr);
        QList<xcb_atom_t> atoms;
        if (r && r->type == XCB_ATOM_ATOM && r->format == 32) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
            atoms = QList<xcb_atom_t>(data, data + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        atoms.removeAll(skip);
        if (!inTaskbar)
            atoms.append(skip);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netState, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                            atoms.constData());
    }
    xcb_flush(c);
}

} // namespace ql
