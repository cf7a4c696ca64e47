// A TImageSource as libavformat's input (read and seek callbacks of an AVIOContext), up to a
// size the demuxer may read. A read that fails is reported after libavformat returns, since no
// exception may pass through it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "common/Exceptions.h"
#include "image/ImageSource.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

struct TSourceInput {
    TImageSource* Source = nullptr;
    std::uint64_t Size = 0; // what the demuxer may read
    std::uint64_t Pos = 0;
    bool ReadFailed = false;

    static int Read(void* opaque, std::uint8_t* buf, int n) {
        auto* in = static_cast<TSourceInput*>(opaque);
        const std::uint64_t take = std::min<std::uint64_t>(in->Size - in->Pos, std::max(n, 0));
        std::size_t got = 0;
        try {
            got = take == 0 ? 0 : in->Source->ReadAt(in->Pos, buf, static_cast<std::size_t>(take));
        } catch (const EReadError&) {
            in->ReadFailed = true;
            return AVERROR(EIO);
        }
        if (got == 0) {
            return AVERROR_EOF;
        }
        in->Pos += got;
        return static_cast<int>(got);
    }

    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
        auto* in = static_cast<TSourceInput*>(opaque);
        const auto size = static_cast<std::int64_t>(in->Size);
        if (whence & AVSEEK_SIZE) {
            return size;
        }
        std::int64_t to = offset;
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            to += static_cast<std::int64_t>(in->Pos);
            break;
        case SEEK_END:
            to += size;
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (to < 0 || to > size) {
            return AVERROR(EINVAL);
        }
        in->Pos = static_cast<std::uint64_t>(to);
        return to;
    }
};
