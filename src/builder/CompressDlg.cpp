/*
 * Lets the user edit compression options in a modal dialog and hands them back only on OK. The
 * constructor gives the options to model_, fills the widgets from it and then connects their
 * signals. From there on each change goes into the model, and UpdateControls greys what the
 * current compressor or an unticked box rules out. ShowCompressDlg runs the dialog and has the
 * model store its state in the caller's block.
 */
#include "builder/CompressDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

TCompressDlg::TCompressDlg(QWidget* Owner, std::vector<const TCompressor*> Compressors,
                           const AVICOMPRESSOPTIONS& Options)
    : QDialog(Owner), model_(std::move(Compressors), Options) {
    setObjectName("CompressDlg");
    setWindowTitle("Video Compression");

    CompressorBox = new QComboBox(this);
    CompressorBox->setObjectName("CompressorBox");
    for (const TCompressor* c : model_.Compressors()) {
        CompressorBox->addItem(QString::fromStdString(c->Name));
    }
    CompressorBox->setCurrentIndex(model_.Selected());

    QualityBar = new QSlider(Qt::Horizontal, this);
    QualityBar->setObjectName("QualityBar");
    // Ranges are set before values, here and below: Qt clamps a value to the range in force, and
    // the default of 0 to 99 would cut a quality of 100 or a long key-frame interval.
    QualityBar->setRange(0, 100);
    // Rounds to the nearest step: 6549 shows as 65, 6550 as 66.
    QualityBar->setValue((model_.Quality + 50) / 100);
    QualityLabel = new QLabel(this);
    QualityLabel->setObjectName("QualityLabel");
    // Room for the widest number, so that the slider does not change length as the digits do.
    QualityLabel->setMinimumWidth(QualityLabel->fontMetrics().horizontalAdvance("100") + 4);

    KeyFrameChk = new QCheckBox("&Key Frame Every", this);
    KeyFrameChk->setObjectName("KeyFrameChk");
    KeyFrameChk->setChecked(model_.KeyFrames);
    KeyFrameEdit = new QSpinBox(this);
    KeyFrameEdit->setObjectName("KeyFrameEdit");
    KeyFrameEdit->setRange(1, 1000000);
    KeyFrameEdit->setValue(model_.KeyFrameEvery);
    KeyFrameEdit->setSuffix(" frames");

    DataRateChk = new QCheckBox("&Data Rate", this);
    DataRateChk->setObjectName("DataRateChk");
    DataRateChk->setChecked(model_.UseDataRate);
    DataRateEdit = new QSpinBox(this);
    DataRateEdit->setObjectName("DataRateEdit");
    DataRateEdit->setRange(1, TCompressOptionsModel::MaxDataRate);
    DataRateEdit->setValue(model_.DataRate);
    DataRateEdit->setSuffix(" KB/sec");

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName("Buttons");

    auto* form = new QFormLayout;
    form->addRow("&Compressor:", CompressorBox);
    auto* quality = new QHBoxLayout;
    quality->addWidget(QualityBar);
    quality->addWidget(QualityLabel);
    // A label with a buddy shows its access letter; without one it would show the "&".
    auto* qualityCaption = new QLabel("Compression &Quality:", this);
    qualityCaption->setObjectName("QualityCaption");
    qualityCaption->setBuddy(QualityBar);
    form->addRow(qualityCaption, quality);
    auto* rates = new QGridLayout;
    rates->addWidget(KeyFrameChk, 0, 0);
    rates->addWidget(KeyFrameEdit, 0, 1);
    rates->addWidget(DataRateChk, 1, 0);
    rates->addWidget(DataRateEdit, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(rates);
    layout->addWidget(Buttons);

    // Connected only now, so that filling the widgets writes nothing back: a quality of 6550 stays
    // 6550 until the slider moves, though it shows as 66.
    connect(CompressorBox, &QComboBox::currentIndexChanged, this, &TCompressDlg::CompressorChange);
    connect(QualityBar, &QSlider::valueChanged, this, &TCompressDlg::QualityChange);
    connect(KeyFrameChk, &QCheckBox::toggled, this, [this](bool on) {
        model_.KeyFrames = on;
        UpdateControls();
    });
    connect(KeyFrameEdit, &QSpinBox::valueChanged, this,
            [this](int v) { model_.KeyFrameEvery = v; });
    connect(DataRateChk, &QCheckBox::toggled, this, [this](bool on) {
        model_.UseDataRate = on;
        UpdateControls();
    });
    connect(DataRateEdit, &QSpinBox::valueChanged, this, [this](int v) { model_.DataRate = v; });
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // With no compressor to choose, only Cancel is left, so the options are not stored without
    // one.
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(model_.Current() != nullptr);
    UpdateControls();
}

// Only the enabling follows the new compressor; the slider, boxes and numbers keep what the user
// set.
void TCompressDlg::CompressorChange(int Index) {
    model_.Select(Index);
    UpdateControls();
}

// The inverse of the constructor's scaling: 65 becomes 6500, so a moved slider gives whole
// hundreds.
void TCompressDlg::QualityChange(int Value) {
    model_.Quality = Value * 100;
    UpdateControls();
}

// Each number needs both the compressor's support and its ticked box. A greyed box keeps its tick,
// which counts again once a compressor supports it. The label is read from the slider, so this
// must also run after every slider move.
void TCompressDlg::UpdateControls() {
    QualityBar->setEnabled(model_.QualityEnabled());
    QualityLabel->setEnabled(model_.QualityEnabled());
    QualityLabel->setText(QString::number(QualityBar->value()));
    KeyFrameChk->setEnabled(model_.KeyFramesEnabled());
    KeyFrameEdit->setEnabled(model_.KeyFramesEnabled() && model_.KeyFrames);
    DataRateChk->setEnabled(model_.DataRateEnabled());
    DataRateEdit->setEnabled(model_.DataRateEnabled() && model_.UseDataRate);
}

bool ShowCompressDlg(const TSaveOptionsRequest& Request, AVICOMPRESSOPTIONS& Options) {
    TCompressDlg dlg(static_cast<QWidget*>(Request.Owner), AcceptingCompressors(Request), Options);
    if (dlg.exec() != QDialog::Accepted) {
        return false;
    }
    // Reached only after OK: until here the edits live in the dialog's model alone.
    dlg.Model().Store(Options);
    return true;
}
