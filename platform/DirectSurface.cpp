#include "DirectSurface.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A reply freed when it goes out of scope.
template <class T>
struct Reply {
    T* p = nullptr;
    ~Reply() { std::free(p); }
};

xcb_connection_t* X11Connection() {
    const auto* pX11 = qGuiApp != nullptr
                           ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                           : nullptr;
    return pX11 != nullptr ? pX11->connection() : nullptr;
}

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

}  // namespace

struct DirectSurface::State {
    QWidget* pWidget = nullptr;
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    uint8_t depth = 0;
    xcb_gcontext_t gc = 0;

    // The image, the server's view of it, and the pixmap that holds what the window shows.
    QSize size;
    uchar* pPixels = nullptr;
    xcb_shm_seg_t seg = 0;
    xcb_pixmap_t pixmap = 0;
    QImage image;
    // What the pixmap holds of the window since it was made: Scroll may move only that.
    QRegion rgnKept;
    QRegion rgnMoved;  // moved by Scroll, not yet copied to the window

    std::vector<uchar> rows;  // part rows gathered for a request over the connection

    // The request after the last frame read from shared memory, whose reply says the server
    // has read that frame.
    bool bFramePending = false;
    xcb_get_input_focus_cookie_t frameRead{};

    void WaitForServer() {
        if (!bFramePending)
            return;
        bFramePending = false;
        Reply<xcb_get_input_focus_reply_t> reply{xcb_get_input_focus_reply(c, frameRead, nullptr)};
    }
};

bool DirectSurface::Prepare(QWidget& widget) {
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        qEnvironmentVariable("KORVELL_DIRECT_SURFACE") == QLatin1String("0"))
        return false;
    // Otherwise every sibling of a native widget becomes native too, each a window of its own
    // on the server.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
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
    // Asking an extension the server lacks closes the connection: its presence comes first.
    const xcb_query_extension_reply_t* pShm =
        c != nullptr ? xcb_get_extension_data(c, &xcb_shm_id) : nullptr;
    bool bUsable = pShm != nullptr && pShm->present != 0 && pState->window != 0;
    if (bUsable) {
        const auto attributesAsked = xcb_get_window_attributes(c, pState->window);
        const auto geometryAsked = xcb_get_geometry(c, pState->window);
        const auto shmAsked = xcb_shm_query_version(c);
        Reply<xcb_get_window_attributes_reply_t> attributes{
            xcb_get_window_attributes_reply(c, attributesAsked, nullptr)};
        Reply<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, geometryAsked, nullptr)};
        Reply<xcb_shm_query_version_reply_t> shm{xcb_shm_query_version_reply(c, shmAsked, nullptr)};
        bUsable = attributes.p != nullptr && geometry.p != nullptr && shm.p != nullptr &&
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
    Release();
    if (X11Connection() == m_pState->c) {
        xcb_free_gc(m_pState->c, m_pState->gc);
        xcb_flush(m_pState->c);
    }
}

void DirectSurface::Release() {
    State& s = *m_pState;
    // A surface that outlives the application's connection has only its own memory to free.
    if (X11Connection() == s.c) {
        s.WaitForServer();
        if (s.pixmap != 0)
            xcb_free_pixmap(s.c, s.pixmap);
        if (s.seg != 0)
            xcb_shm_detach(s.c, s.seg);
    }
    if (s.pPixels != nullptr)
        shmdt(s.pPixels);
    s.pixmap = 0;
    s.seg = 0;
    s.pPixels = nullptr;
    s.image = QImage();
    s.size = QSize();
    s.rgnKept = QRegion();
    s.rgnMoved = QRegion();
}

bool DirectSurface::Allocate(QSize size) {
    Release();
    State& s = *m_pState;
    const qsizetype nStride = static_cast<qsizetype>(size.width()) * 4;
    // Readable and writable by this user alone: a server that runs as another user, or on
    // another machine, cannot attach it and the request fails.
    const int id =
        shmget(IPC_PRIVATE, static_cast<size_t>(nStride * size.height()), IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* pPixels = shmat(id, nullptr, 0);
    xcb_generic_error_t* pError = nullptr;
    if (pPixels != reinterpret_cast<void*>(-1)) {
        s.seg = xcb_generate_id(s.c);
        pError = xcb_request_check(s.c, xcb_shm_attach_checked(s.c, s.seg, id, 1));
    }
    // Once both sides are attached the segment goes with the last of them to detach, even if
    // this process is killed.
    shmctl(id, IPC_RMID, nullptr);
    if (pPixels == reinterpret_cast<void*>(-1) || pError != nullptr) {
        std::free(pError);
        if (pPixels != reinterpret_cast<void*>(-1))
            shmdt(pPixels);
        s.seg = 0;
        return false;
    }
    s.pPixels = static_cast<uchar*>(pPixels);
    s.pixmap = xcb_generate_id(s.c);
    xcb_create_pixmap(s.c, s.depth, s.pixmap, s.window, static_cast<uint16_t>(size.width()),
                      static_cast<uint16_t>(size.height()));
    s.image = QImage(s.pPixels, size.width(), size.height(), nStride, QImage::Format_RGB32);
    s.size = size;
    return true;
}

QImage* DirectSurface::BeginPaint() {
    State& s = *m_pState;
    const QSize size = s.pWidget->size();
    // A scaled screen has more pixels than the widget has units: the backing store's way.
    if (size.isEmpty() || size.width() > 0x7fff || size.height() > 0x7fff ||
        s.pWidget->devicePixelRatioF() != 1.0)
        return nullptr;
    const auto window = static_cast<xcb_window_t>(s.pWidget->internalWinId());
    if (window == 0)
        return nullptr;
    if (window != s.window) {
        // A window made anew: what the pixmap held was the old one's.
        s.window = window;
        s.rgnKept = QRegion();
        s.rgnMoved = QRegion();
    }
    if (size != s.size && !Allocate(size))
        return nullptr;
    s.WaitForServer();
    return &s.image;
}

void DirectSurface::Show(const QRegion& region) {
    State& s = *m_pState;
    const QRegion rgnPut = region & QRect(QPoint(0, 0), s.size);
    qsizetype nBytes = 0;
    for (const QRect& rc : rgnPut) nBytes += static_cast<qsizetype>(rc.width()) * rc.height() * 4;
    // The request's length is counted in 4-byte units, its header included.
    const qsizetype nMaxRequest =
        static_cast<qsizetype>(xcb_get_maximum_request_length(s.c)) * 4 - 64;
    if (nBytes <= std::min(SMALL_FRAME_BYTES, nMaxRequest))
        PutOverConnection(rgnPut);
    else
        PutShared(rgnPut);
    s.rgnKept += rgnPut;
    if (s.rgnKept.rectCount() > 1 && s.rgnKept.contains(QRect(QPoint(0, 0), s.size)))
        s.rgnKept = QRect(QPoint(0, 0), s.size);
    for (const QRect& rc : rgnPut + s.rgnMoved) {
        xcb_copy_area(s.c, s.pixmap, s.window, s.gc, static_cast<int16_t>(rc.x()),
                      static_cast<int16_t>(rc.y()), static_cast<int16_t>(rc.x()),
                      static_cast<int16_t>(rc.y()), static_cast<uint16_t>(rc.width()),
                      static_cast<uint16_t>(rc.height()));
    }
    s.rgnMoved = QRegion();
    xcb_flush(s.c);
}

void DirectSurface::PutShared(const QRegion& region) {
    State& s = *m_pState;
    for (const QRect& rc : region) {
        xcb_shm_put_image(s.c, s.pixmap, s.gc, static_cast<uint16_t>(s.size.width()),
                          static_cast<uint16_t>(s.size.height()), static_cast<uint16_t>(rc.x()),
                          static_cast<uint16_t>(rc.y()), static_cast<uint16_t>(rc.width()),
                          static_cast<uint16_t>(rc.height()), static_cast<int16_t>(rc.x()),
                          static_cast<int16_t>(rc.y()), s.depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                          s.seg, 0);
    }
    s.frameRead = xcb_get_input_focus(s.c);
    s.bFramePending = true;
}

void DirectSurface::PutOverConnection(const QRegion& region) {
    State& s = *m_pState;
    for (const QRect& rc : region) {
        const qsizetype nRowBytes = static_cast<qsizetype>(rc.width()) * 4;
        const uchar* pRows = s.image.constScanLine(rc.y()) + static_cast<qsizetype>(rc.x()) * 4;
        // Whole rows lie one after another in the image; part rows are gathered first.
        if (rc.width() != s.size.width()) {
            s.rows.resize(static_cast<size_t>(nRowBytes * rc.height()));
            for (int y = 0; y < rc.height(); ++y)
                std::memcpy(s.rows.data() + y * nRowBytes, pRows + y * s.image.bytesPerLine(),
                            static_cast<size_t>(nRowBytes));
            pRows = s.rows.data();
        }
        xcb_put_image(s.c, XCB_IMAGE_FORMAT_Z_PIXMAP, s.pixmap, s.gc,
                      static_cast<uint16_t>(rc.width()), static_cast<uint16_t>(rc.height()),
                      static_cast<int16_t>(rc.x()), static_cast<int16_t>(rc.y()), 0, s.depth,
                      static_cast<uint32_t>(nRowBytes * rc.height()), pRows);
    }
}

bool DirectSurface::Scroll(int dx, int dy) {
    State& s = *m_pState;
    const QRect rcAll(QPoint(0, 0), s.size);
    if (s.size.isEmpty() || !s.rgnKept.contains(rcAll) || std::abs(dx) >= s.size.width() ||
        std::abs(dy) >= s.size.height())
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
