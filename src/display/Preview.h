// The preview's Qt side: the screen's size, which the surface is kept within, and copying the
// surface onto the display area.
#pragma once

#include <QSize>
#include <functional>

#include "display/PreviewRender.h"

class QPainter;

// Where ScreenSize() gets the size from; tests install their own screen.
using TScreenSizeSource = std::function<QSize()>;

// The screen's width and height in pixels: the primary screen's whole size unless another
// source has been installed; 0 x 0 when there is no screen.
QSize ScreenSize();

// Installs a source for ScreenSize(); an empty one restores the real screen.
void SetScreenSizeSource(TScreenSizeSource Source);

// Copies the surface 1:1 onto Canvas with its top-left at At, clipped by the canvas. Nothing
// happens when the surface is empty.
// At and the surface are in the screen's pixels: with a device pixel ratio of 2 each pixel of
// the surface is one pixel of the screen, not two.
void PaintPreview(QPainter& Canvas, TPreviewPoint At, const TSurface& Surface, qreal Ratio = 1);
