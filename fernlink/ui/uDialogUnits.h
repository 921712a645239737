#pragma once

#include <cstdint>

class QFont;

namespace fernlink {

// a * b / c rounded to the nearest integer (halves away from zero), computed without overflow;
// -1 when c is 0, as MulDiv does.
int MulDiv(int a, int b, int c);

// The base units of a font that dialog layouts are measured in: the average width of the 52
// letters A-Z and a-z and the font's height, in pixels.
struct TDialogUnits {
    int Width = 0;
    int Height = 0;
};
TDialogUnits DialogUnitsOf(const QFont& font);

}  // namespace fernlink
