#include <gtest/gtest.h>

#include <QImage>

#include "Icons.h"

// Each size has an image of its own (not one scaled from another), so the window is sharp
// from 100 % to 200 % scaling, and each shows the artwork.
TEST(MainIcon, HoldsEverySizeWithArtwork) {
    const QIcon icon = LoadMainIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int nSize : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(nSize);
        EXPECT_TRUE(sizes.contains(QSize(nSize, nSize)));
        const QImage image = icon.pixmap(nSize, nSize).toImage();
        ASSERT_EQ(image.size(), QSize(nSize, nSize));
        // The pulse trace is green on the dark square: its middle is neither blank nor flat.
        int nGreen = 0;
        for (int y = 0; y < nSize; ++y) {
            for (int x = 0; x < nSize; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 255 && c.green() > 150 && c.red() < 120)
                    ++nGreen;
            }
        }
        EXPECT_GT(nGreen, nSize);
    }
}
