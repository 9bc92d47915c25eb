// A waveform view created in a parent window, with helpers to feed it and look at it.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "CWaveView.h"
#include "resource.h"

class WaveViewFixture : public ::testing::Test {
protected:
    void CreateView(int nWidth, int nHeight) {
        m_parent.resize(nWidth + 20, nHeight + 20);
        ASSERT_TRUE(m_view.Create(&m_parent, QRect(10, 10, nWidth, nHeight), IDC_WAVE_VIEW));
    }
    void AddSamples(std::initializer_list<int> values) {
        for (int v : values) m_view.AddSample(static_cast<WORD>(v));
    }
    // What one full paint of the view puts on the screen.
    QImage Paint() {
        QImage image(m_view.size(), QImage::Format_RGB32);
        image.fill(Qt::red);  // any pixel the paint leaves alone shows up
        m_view.render(&image);
        return image;
    }

    QWidget m_parent;
    CWaveView m_view;
};

inline bool IsWhite(const QImage& image, int x, int y) {
    return image.pixel(x, y) == qRgb(255, 255, 255);
}
