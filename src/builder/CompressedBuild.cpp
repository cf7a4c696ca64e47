// The compressed build: the uncompressed build's steps with a compressing stream between the
// builder and the file. The options block is set up and shown to the user once the stream
// exists, and freed when the file is complete.
#include <cstdlib>
#include <new>

#include "builder/AviBuilder.h"
#include "builder/BuildVariant.h"
#include "compress/AviCompress.h"
#include "compress/SaveOptions.h"

namespace {

class TCompressedVariant : public TBuildVariant {
public:
    void StreamCreated(TAviBuilder& build, PAVISTREAM stream) override {
        // The block comes from malloc, like the blocks the dialog may attach to it.
        options_ = static_cast<AVICOMPRESSOPTIONS*>(std::malloc(sizeof(AVICOMPRESSOPTIONS)));
        if (options_ == nullptr) {
            throw std::bad_alloc();
        }
        *options_ = AVICOMPRESSOPTIONS{};
        options_->fccType = streamtypeVIDEO;
        options_->fccHandler = mmioStringToFOURCC("MSVC", 0);
        options_->dwKeyFrameEvery = 7;
        options_->dwQuality = 6500;
        options_->dwFlags = AVICOMPRESSF_VALID;

        PAVISTREAM streams[1] = {stream};
        LPAVICOMPRESSOPTIONS blocks[1] = {options_};
        if (AVISaveOptions(build.DialogOwner(), 0, 1, streams, blocks) == 0) {
            build.ShowMessage("Unable to Set Compression Type.");
        }
        if (AVIMakeCompressedStream(&compressed_, stream, options_, nullptr) != AVIERR_OK) {
            build.ShowMessage("AVIMakeCompressedStream");
        }
    }

    PAVISTREAM FrameStream(PAVISTREAM stream) override {
        (void)stream;
        return compressed_;
    }

    // The compressor reads every pixel itself, so the frames are read into memory.
    bool MapFramePixels() const override { return false; }

    std::string WriteErrorText(const TAviBuilder& build, int index) const override {
        // Completing the file (index -1) writes what the compressor still held.
        const std::string& name = index >= 0 && static_cast<size_t>(index) < build.FileNames.size()
                                      ? build.FileNames[static_cast<size_t>(index)]
                                      : build.OutputFile;
        return "Unable to Write Image File " + name;
    }

    HRESULT ReleaseStreams() override {
        HRESULT r = AVIERR_OK;
        if (compressed_ != nullptr) {
            r = AVIStreamRelease(compressed_);
            compressed_ = nullptr;
        }
        return r;
    }

    void Finished() override {
        if (options_ != nullptr) {
            LPAVICOMPRESSOPTIONS blocks[1] = {options_};
            AVISaveOptionsFree(1, blocks);
            std::free(options_);
            options_ = nullptr;
        }
    }

    ~TCompressedVariant() override { Finished(); }

private:
    AVICOMPRESSOPTIONS* options_ = nullptr;
    PAVISTREAM compressed_ = nullptr;
};

} // namespace

void TAviBuilder::BuildAVICompressed() {
    TCompressedVariant compressed;
    Build(compressed);
}
