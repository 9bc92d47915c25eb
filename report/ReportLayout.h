// Where each part of a report goes on an A4 page, in millimetres from its top left corner.
#pragma once

#include <QRectF>

namespace ReportLayout {

constexpr double PAGE_WIDTH = 210;
constexpr double PAGE_HEIGHT = 297;

constexpr QRectF HEADER{12, 10, 186, 26};
constexpr QRectF FOOTER{12, 284, 186, 5};

// The first page: the strip across the top, then two columns.
constexpr QRectF STRIP{12, 39, 186, 58};
constexpr QRectF AVERAGE{12, 101, 90, 60};
constexpr QRectF RHYTHM{110, 101, 88, 60};
constexpr QRectF TABLE{12, 165, 110, 117};
constexpr QRectF PRESSURE{128, 165, 70, 60};
constexpr QRectF QUALITY{128, 229, 70, 53};

// Further pages: strips of the stretches with flagged beats, one under the other.
constexpr QRectF FURTHER_STRIPS{12, 39, 186, 243};
constexpr int STRIPS_PER_PAGE = 4;

// A strip's trace within its area: room for the title above, the amplitude scale to the left
// and the time scale below.
constexpr QRectF StripFrame(const QRectF& area) {
    return area.adjusted(12, 6.5, 0, -5);
}

// The area of the n-th strip (0-based) on a further page.
constexpr QRectF FurtherStrip(int nOnPage) {
    const double dHeight = FURTHER_STRIPS.height() / STRIPS_PER_PAGE;
    return {FURTHER_STRIPS.left(), FURTHER_STRIPS.top() + nOnPage * dHeight, FURTHER_STRIPS.width(),
            dHeight - 3};
}

}  // namespace ReportLayout
