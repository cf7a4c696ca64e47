// The window's fonts: any plain sans-serif face at the pixel heights the layout gives
// ("MS Sans Serif", "System").
#pragma once

#include <QFont>

QFont SansFont(int Pixels, bool Bold = false);
