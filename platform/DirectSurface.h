// A child window's pixels sent to the X server from an image of the window's own.
#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>
#include <memory>

class QWidget;

// A window's pixels normally reach the X server through the top-level window's backing store,
// which copies each flushed rectangle's rows out of the whole window's image into a buffer of
// their own before writing them to the connection: for a scrolling waveform, over a megabyte a
// frame. Here the widget paints into an image of exactly its own width, whose whole rows lie
// one after another: the connection writes a band of them straight from the image into a
// pixmap on the server, and the pixmap is copied to the window. The pixmap keeps what the
// window shows, so a scroll moves it on the server, however the window is covered.
class DirectSurface {
public:
    // Turns the widget into a native window that paints on screen, when the application runs
    // on X11 and the environment does not say KORVELL_DIRECT_SURFACE=0; false otherwise, and
    // the widget is left as it was.
    static bool Prepare(QWidget& widget);
    // The surface of a prepared widget that has its window, or null when the window's pixels
    // are not laid out as QImage::Format_RGB32; then the widget is returned to the backing
    // store and repainted.
    static std::unique_ptr<DirectSurface> Create(QWidget& widget);
    ~DirectSurface();
    DirectSurface(const DirectSurface&) = delete;
    DirectSurface& operator=(const DirectSurface&) = delete;

    // An image of the widget's size to paint; null on a scaled screen, where the widget has
    // fewer units than the window has pixels.
    QImage* BeginPaint();
    // Sends the region of the image to the window, together with what Scroll moved.
    void Show(const QRegion& region);
    // Moves what the window shows by dx, dy pixels; what they uncover is left for Show. False,
    // and nothing moved, until the window's every pixel has been shown through this surface.
    bool Scroll(int dx, int dy);

private:
    struct State;
    explicit DirectSurface(std::unique_ptr<State> pState);
    void Put(const QRect& rc);

    std::unique_ptr<State> m_pState;
};
