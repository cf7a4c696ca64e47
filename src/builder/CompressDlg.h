// TCompressDlg: the compression-options dialog that the window's builds show. It
// lists the compressors that can take the stream's frames, with a quality slider, a key-frame
// interval and a data rate, each greyed for a compressor that lacks it; OK writes the choice
// into the options block, Cancel leaves it alone. Its state is a TCompressOptionsModel.
#pragma once

#include <QDialog>

#include "compress/CompressOptions.h"
#include "compress/SaveOptions.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QSlider;
class QSpinBox;

class TCompressDlg : public QDialog {
    Q_OBJECT
public:
    // Owner is the window the dialog belongs to (the progress window), or null; Compressors
    // are those it lists (AcceptingCompressors).
    TCompressDlg(QWidget* Owner, std::vector<const TCompressor*> Compressors,
                 const AVICOMPRESSOPTIONS& Options);

    const TCompressOptionsModel& Model() const { return model_; }

    QComboBox* CompressorBox = nullptr;
    QSlider* QualityBar = nullptr; // 0..100, a hundredth of the quality scale
    QLabel* QualityLabel = nullptr;
    QCheckBox* KeyFrameChk = nullptr;
    QSpinBox* KeyFrameEdit = nullptr;
    QCheckBox* DataRateChk = nullptr;
    QSpinBox* DataRateEdit = nullptr; // KB per second
    QDialogButtonBox* Buttons = nullptr;

private:
    void CompressorChange(int Index);
    void QualityChange(int Value);
    void UpdateControls();

    TCompressOptionsModel model_;
};

// Shows the dialog modally, owned by Request.Owner (a QWidget or null), listing the compressors
// that take the request's frame size; true, with the choice written into Options, when the
// user presses OK.
bool ShowCompressDlg(const TSaveOptionsRequest& Request, AVICOMPRESSOPTIONS& Options);
