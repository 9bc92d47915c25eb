// A child window's pixels sent to the X server straight from memory both share.
#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>
#include <memory>

class QWidget;

// A window's pixels normally reach the X server through the top-level window's backing store,
// which copies each flushed rectangle's rows out of the whole window's image and writes them
// to the connection: for a scrolling waveform, over a megabyte a frame, twice. Here the widget
// paints into an image of its own size that the server reads in place (MIT-SHM) into a pixmap
// of the same size, and the pixmap is copied to the window: a frame is a few small requests.
// A small frame, such as a page-flip strip, goes over the connection instead (below).
//
// The server reads the image some time after a request asks it to; a request that needs a
// reply follows each frame read that way, and the image is not painted again before that reply
// is in. By then the frame is long read: the reply has normally arrived before the next frame,
// so painting waits for nothing.
class DirectSurface {
public:
    // Turns pWidget into a native window that paints on screen, when the application runs on
    // X11 and the environment does not say KORVELL_DIRECT_SURFACE=0; false otherwise, and the
    // widget is left as it was.
    static bool Prepare(QWidget& widget);
    // The surface of a prepared widget that has its window, or null when the server shares no
    // memory with us or the window's pixels are not laid out as QImage::Format_RGB32; then
    // the widget is returned to the backing store and repainted.
    static std::unique_ptr<DirectSurface> Create(QWidget& widget);
    ~DirectSurface();
    DirectSurface(const DirectSurface&) = delete;
    DirectSurface& operator=(const DirectSurface&) = delete;

    // An image of the widget's size to paint, once the server has read the last frame from it;
    // null when no memory of that size could be had.
    QImage* BeginPaint();
    // Sends the region of the image to the window, together with what Scroll moved.
    void Show(const QRegion& region);
    // Moves what the window shows by dx, dy pixels; what they uncover is left for Show. False,
    // and nothing moved, until the window's every pixel has been shown through this surface.
    bool Scroll(int dx, int dy);

private:
    struct State;
    explicit DirectSurface(std::unique_ptr<State> pState);
    bool Allocate(QSize size);
    void Release();
    void PutShared(const QRegion& region);
    void PutOverConnection(const QRegion& region);

    // Up to this many bytes of a frame go over the connection: copied twice, a page-flip
    // frame's strip of a few kilobytes costs less than the reply a frame read from shared
    // memory waits for.
    static constexpr qsizetype SMALL_FRAME_BYTES = 64 * 1024;

    std::unique_ptr<State> m_pState;
};
