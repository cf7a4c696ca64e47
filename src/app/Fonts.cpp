/*
 * Builds the font; the style hint steers substitution if the family is missing.
 */
#include "app/Fonts.h"

QFont SansFont(int Pixels, bool Bold) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(Pixels);
    font.setBold(Bold);
    return font;
}
