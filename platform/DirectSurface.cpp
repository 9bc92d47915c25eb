#include "DirectSurface.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "DisplayConnection.h"

namespace {
// A reply freed when it goes out of scope.
template <class T>
struct Reply {
    T* p = nullptr;
    ~Reply() { std::free(p); }
};

// True when a depth-24 window of this visual stores a pixel as QImage::Format_RGB32 does: a
// 32-bit word 0x00RRGGBB in the host's byte order.
bool IsRgb32(xcb_connection_t* c, xcb_visualid_t visual, uint8_t depth) {
    const xcb_setup_t* pSetup = xcb_get_setup(c);
    const uint8_t order =
        Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
    if (depth != 24 || pSetup->image_byte_order != order)
        return false;
    bool bFormat = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(pSetup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            bFormat = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    }
    if (!bFormat)
        return false;
    for (auto s = xcb_setup_roots_iterator(pSetup); s.rem > 0; xcb_screen_next(&s)) {
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem > 0; xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                           v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 &&
                           v.data->blue_mask == 0xff;
            }
        }
    }
    return false;
}

// A child window needs none of the properties the toolkit gives every window it makes for the
// window manager: without them, tools that look for the program's windows by its process, class
// or name (xdotool, wmctrl) find the main window alone, as they did before the view had one.
void ForgetTopLevelProperties(xcb_connection_t* c, xcb_window_t window) {
    static constexpr const char* NAMES[] = {"_NET_WM_PID", "_NET_WM_NAME"};
    xcb_intern_atom_cookie_t asked[std::size(NAMES)];
    for (size_t i = 0; i < std::size(NAMES); ++i)
        asked[i] = xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(NAMES[i])), NAMES[i]);
    for (const xcb_intern_atom_cookie_t& cookie : asked) {
        Reply<xcb_intern_atom_reply_t> atom{xcb_intern_atom_reply(c, cookie, nullptr)};
        if (atom.p != nullptr && atom.p->atom != XCB_ATOM_NONE)
            xcb_delete_property(c, window, atom.p->atom);
    }
    xcb_delete_property(c, window, XCB_ATOM_WM_CLASS);
    xcb_delete_property(c, window, XCB_ATOM_WM_NAME);
}

// Takes the properties away the moment the window is made, before it is ever shown.
class ChildWindowFilter : public QObject {
public:
    explicit ChildWindowFilter(QWidget* pWidget) : QObject(pWidget), m_pWidget(pWidget) {}
    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
        if (pEvent->type() != QEvent::WinIdChange || pObject != m_pWidget)
            return false;
        xcb_connection_t* c = X11Connection();
        if (c != nullptr && m_pWidget->internalWinId() != 0) {
            ForgetTopLevelProperties(c, static_cast<xcb_window_t>(m_pWidget->internalWinId()));
            xcb_flush(c);
        }
        return false;
    }

private:
    QWidget* m_pWidget;
};

}  // namespace

struct DirectSurface::State {
    QWidget* pWidget = nullptr;
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    uint8_t depth = 0;
    xcb_gcontext_t gc = 0;

    QImage image;
    // What the window shows; made with the image, at its size.
    xcb_pixmap_t pixmap = 0;
    // What the pixmap holds of the window since it was made: Scroll may move only that.
    QRegion rgnKept;
    QRegion rgnMoved;         // moved by Scroll, not yet copied to the window
    std::vector<uchar> rows;  // part rows gathered for a request

    void FreePixmap() {
        // A surface that outlives the application's connection has only its own memory to free.
        if (pixmap != 0 && X11Connection() == c)
            xcb_free_pixmap(c, pixmap);
        pixmap = 0;
        rgnKept = QRegion();
        rgnMoved = QRegion();
    }
};

bool DirectSurface::Prepare(QWidget& widget) {
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        qEnvironmentVariable("KORVELL_DIRECT_SURFACE") == QLatin1String("0"))
        return false;
    // Otherwise every sibling of a native widget becomes native too, each a window of its own
    // on the server.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    widget.installEventFilter(new ChildWindowFilter(&widget));
    widget.setAttribute(Qt::WA_NativeWindow);
    widget.setAttribute(Qt::WA_PaintOnScreen);
    return true;
}

std::unique_ptr<DirectSurface> DirectSurface::Create(QWidget& widget) {
    auto pState = std::make_unique<State>();
    pState->pWidget = &widget;
    pState->c = X11Connection();
    pState->window = static_cast<xcb_window_t>(widget.internalWinId());
    xcb_connection_t* c = pState->c;
    bool bUsable = c != nullptr && pState->window != 0;
    if (bUsable) {
        const auto attributesAsked = xcb_get_window_attributes(c, pState->window);
        const auto geometryAsked = xcb_get_geometry(c, pState->window);
        Reply<xcb_get_window_attributes_reply_t> attributes{
            xcb_get_window_attributes_reply(c, attributesAsked, nullptr)};
        Reply<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, geometryAsked, nullptr)};
        bUsable = attributes.p != nullptr && geometry.p != nullptr &&
                  IsRgb32(c, attributes.p->visual, geometry.p->depth);
        if (bUsable)
            pState->depth = geometry.p->depth;
    }
    if (!bUsable) {
        // The toolkit's own way, through the backing store.
        widget.setAttribute(Qt::WA_PaintOnScreen, false);
        widget.update();
        return nullptr;
    }
    pState->gc = xcb_generate_id(c);
    static constexpr uint32_t GC_VALUES[] = {0};  // no exposure events for copies
    xcb_create_gc(c, pState->gc, pState->window, XCB_GC_GRAPHICS_EXPOSURES, GC_VALUES);
    return std::unique_ptr<DirectSurface>(new DirectSurface(std::move(pState)));
}

DirectSurface::DirectSurface(std::unique_ptr<State> pState) : m_pState(std::move(pState)) {}

DirectSurface::~DirectSurface() {
    State& s = *m_pState;
    s.FreePixmap();
    if (X11Connection() == s.c) {
        xcb_free_gc(s.c, s.gc);
        xcb_flush(s.c);
    }
}

QImage* DirectSurface::BeginPaint() {
    State& s = *m_pState;
    const QSize size = s.pWidget->size();
    const auto window = static_cast<xcb_window_t>(s.pWidget->internalWinId());
    if (size.isEmpty() || size.width() > 0x7fff || size.height() > 0x7fff || window == 0 ||
        s.pWidget->devicePixelRatioF() != 1.0)
        return nullptr;
    if (window != s.window) {
        // A window made anew: what the pixmap held was the old one's.
        s.window = window;
        s.rgnKept = QRegion();
        s.rgnMoved = QRegion();
    }
    if (size != s.image.size()) {
        s.FreePixmap();
        s.image = QImage(size, QImage::Format_RGB32);
        if (s.image.isNull())
            return nullptr;
        s.pixmap = xcb_generate_id(s.c);
        xcb_create_pixmap(s.c, s.depth, s.pixmap, s.window, static_cast<uint16_t>(size.width()),
                          static_cast<uint16_t>(size.height()));
    }
    return &s.image;
}

void DirectSurface::Show(const QRegion& region) {
    State& s = *m_pState;
    const QRect rcAll = s.image.rect();
    const QRegion rgnPut = region & rcAll;
    for (const QRect& rc : rgnPut) Put(rc);
    s.rgnKept += rgnPut;
    if (s.rgnKept.rectCount() > 1 && s.rgnKept.contains(rcAll))
        s.rgnKept = rcAll;
    for (const QRect& rc : rgnPut + s.rgnMoved) {
        xcb_copy_area(s.c, s.pixmap, s.window, s.gc, static_cast<int16_t>(rc.x()),
                      static_cast<int16_t>(rc.y()), static_cast<int16_t>(rc.x()),
                      static_cast<int16_t>(rc.y()), static_cast<uint16_t>(rc.width()),
                      static_cast<uint16_t>(rc.height()));
    }
    s.rgnMoved = QRegion();
    xcb_flush(s.c);
}

void DirectSurface::Put(const QRect& rc) {
    State& s = *m_pState;
    const qsizetype nRowBytes = static_cast<qsizetype>(rc.width()) * 4;
    // What one request may carry: its length counts 4-byte units, its header included.
    const qsizetype nMaxBytes = static_cast<qsizetype>(xcb_get_maximum_request_length(s.c)) * 4 -
                                static_cast<qsizetype>(sizeof(xcb_put_image_request_t));
    const int nRowsPerPut = static_cast<int>(std::max<qsizetype>(nMaxBytes / nRowBytes, 1));
    for (int y = rc.top(); y <= rc.bottom(); y += nRowsPerPut) {
        const int nRows = std::min(nRowsPerPut, rc.bottom() + 1 - y);
        const uchar* pRows = s.image.constScanLine(y) + static_cast<qsizetype>(rc.x()) * 4;
        if (rc.width() != s.image.width()) {
            s.rows.resize(static_cast<size_t>(nRowBytes * nRows));
            for (int i = 0; i < nRows; ++i)
                std::memcpy(s.rows.data() + i * nRowBytes, pRows + i * s.image.bytesPerLine(),
                            static_cast<size_t>(nRowBytes));
            pRows = s.rows.data();
        }
        xcb_put_image(s.c, XCB_IMAGE_FORMAT_Z_PIXMAP, s.pixmap, s.gc,
                      static_cast<uint16_t>(rc.width()), static_cast<uint16_t>(nRows),
                      static_cast<int16_t>(rc.x()), static_cast<int16_t>(y), 0, s.depth,
                      static_cast<uint32_t>(nRowBytes * nRows), pRows);
    }
}

bool DirectSurface::Scroll(int dx, int dy) {
    State& s = *m_pState;
    const QRect rcAll = s.image.rect();
    if (rcAll.isEmpty() || !s.rgnKept.contains(rcAll) || std::abs(dx) >= rcAll.width() ||
        std::abs(dy) >= rcAll.height())
        return false;
    // Copies within one drawable are made as if through a buffer: overlap is allowed.
    const QRect rcFrom = rcAll & rcAll.translated(-dx, -dy);
    xcb_copy_area(s.c, s.pixmap, s.pixmap, s.gc, static_cast<int16_t>(rcFrom.x()),
                  static_cast<int16_t>(rcFrom.y()), static_cast<int16_t>(rcFrom.x() + dx),
                  static_cast<int16_t>(rcFrom.y() + dy), static_cast<uint16_t>(rcFrom.width()),
                  static_cast<uint16_t>(rcFrom.height()));
    s.rgnMoved = rcAll;
    return true;
}
