// The movie's size when the user asks for one. Without it the first frame that reads gives the
// size and frames are never scaled but to fit into it; with it every frame, the first too, is
// scaled to that size by the fit rule. A side left out follows from the first frame's aspect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compress/Compressors.h"

// How a frame goes into the asked size: whole and centred on black (Contain), filling it with
// the centre kept and the rest cut off (Cover), or both sides stretched to it (Stretch).
enum class TFit { Contain, Cover, Stretch };

// "contain", "cover", "stretch"; Parse gives false for any other name.
std::string FitName(TFit fit);
bool ParseFit(const std::string& name, TFit& fit);

struct TOutputSize {
    int Width = 0; // both 0: none asked; one 0: from the first frame's aspect
    int Height = 0;
    TFit Fit = TFit::Contain;
    // A side that follows from the aspect is rounded to a multiple of these (the compressor's
    // chroma subsampling: 2 for 4:2:0), so that it needs no padding; sides given stay as given.
    int WidthStep = 1;
    int HeightStep = 1;

    bool Asked() const { return Width > 0 || Height > 0; }
};

// The largest side and the most pixels a size may have: what the image reader decodes.
inline constexpr int MaxOutputSide = 32767;
inline constexpr long long MaxOutputPixels = 1LL << 27;

// The steps a compressor's pictures want (null: none, frames as they are).
TFrameSize SizeSteps(const TCompressor* compressor);

struct TProjectSize;
// The size a project asks for, a side that follows the aspect rounded for compressor (null:
// frames as they are).
TOutputSize AskedOutputSize(const TProjectSize& asked, const TCompressor* compressor);

// The movie's size for a first frame of frameWidth x frameHeight. Raises Exception when a side
// that follows the aspect makes it more than MaxOutputPixels.
TFrameSize ResolveOutputSize(const TOutputSize& size, int frameWidth, int frameHeight);

// The stream's format block for frames scaled to width x height, from the first frame's: its
// layout where scaled pixels fit it (16, 24 or 32 bits of plain RGB), else 24 bits (32 when the
// frames have alpha), as a palette or RLE cannot hold a scaled picture's colours. Bottom-up, no
// colour table.
std::vector<std::uint8_t> ScaledFormat(const std::uint8_t* format, std::size_t bytes, bool alpha,
                                       int width, int height);
