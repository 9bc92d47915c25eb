#include "ReviewColors.h"

QColor PointColor(BeatPoint point) {
    switch (point) {
        case POINT_FOOT:
            return QColor(0, 150, 0);
        case POINT_PEAK:
            return QColor(210, 30, 30);
        case POINT_TIDAL:
            return QColor(235, 130, 0);
        case POINT_NOTCH:
            return QColor(130, 0, 170);
        case POINT_DICROTIC:
            return QColor(0, 150, 175);
        case POINT_COUNT:
            break;
    }
    return REVIEW_TEXT;
}

QColor FlagColor(BeatFlag flag) {
    switch (flag) {
        case BEAT_IRREGULAR:
            return QColor(255, 242, 170);
        case BEAT_CLIPPED:
            return QColor(255, 205, 205);
        case BEAT_AMPLITUDE:
            return QColor(255, 222, 180);
        case BEAT_SHAPE:
            return QColor(228, 212, 248);
        case BEAT_PREMATURE:
            return QColor(255, 200, 232);
        case BEAT_ARTEFACT:
            return QColor(210, 235, 210);
    }
    return REVIEW_BACKGROUND;
}

QColor LevelColor(const std::string& strLevel) {
    if (strLevel == "light")
        return QColor(232, 244, 232);
    if (strLevel == "medium")
        return QColor(210, 232, 210);
    if (strLevel == "deep")
        return QColor(185, 218, 185);
    return QColor();
}
