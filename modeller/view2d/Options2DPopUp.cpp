#include "Options2DPopUp.h"

#include "Options2D.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QSpinBox* limitBox(QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(0, 65535);
    return box;
}

}  // namespace

Options2DPopUp::Options2DPopUp(QWidget* frameParent, Options2D* r, const QString& title, int colour)
    : QWidget(nullptr), record(r)
{
    setObjectName("Options2DPopUp");
    frame = new BackingFrame(frameParent, colour, 360, 330);
    frame->setTitle(title);
    QWidget::setParent(frame->contentsArea());
    move(0, 0);
    resize(360, 330);

    auto* tabs = new QTabWidget(this);
    auto* clipping = new QWidget;
    auto* grid = new QGridLayout(clipping);
    intensityClipping = new QCheckBox("Intensity Clipping", clipping);
    intensityLow = limitBox(clipping);
    intensityHigh = limitBox(clipping);
    rangeClipping = new QCheckBox("Range Clipping", clipping);
    rangeNear = limitBox(clipping);
    rangeFar = limitBox(clipping);
    grid->addWidget(intensityClipping, 0, 0, 1, 2);
    grid->addWidget(new QLabel("Low", clipping), 1, 0);
    grid->addWidget(intensityLow, 1, 1);
    grid->addWidget(new QLabel("High", clipping), 2, 0);
    grid->addWidget(intensityHigh, 2, 1);
    grid->addWidget(rangeClipping, 3, 0, 1, 2);
    grid->addWidget(new QLabel("Near", clipping), 4, 0);
    grid->addWidget(rangeNear, 4, 1);
    grid->addWidget(new QLabel("Far", clipping), 5, 0);
    grid->addWidget(rangeFar, 5, 1);
    tabs->addTab(clipping, "Clipping");
    masks = new QTreeWidget;
    masks->setHeaderLabels({"Mask"});
    tabs->addTab(masks, "2D Masks");
    header = new QTreeWidget;
    header->setHeaderLabels({"Index", "Description", "Value", "Units"});
    tabs->addTab(header, "Header Info");
    info = new QTextEdit;
    info->setReadOnly(true);
    tabs->addTab(info, "Image Info");
    auto* applyButton = new QPushButton("Apply", this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(tabs);
    layout->addWidget(applyButton);
    connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
    connect(masks, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (filling || !record)
            return;
        for (MaskListEntry& entry : record->maskList) {
            if (entry.item != item)
                continue;
            const bool shown = item->checkState(0) == Qt::Checked;
            if (shown != entry.shown) {
                entry.shown = shown;
                record->masksChanged = true;
            }
        }
    });

    frame->setParent(static_cast<ParentFunctions*>(this));
    frame->resizeEnabled = false;
    frame->resetHotSpotCursors();
    show();
}

Options2DPopUp::~Options2DPopUp()
{
    if (record) {
        for (MaskListEntry& entry : record->maskList)
            entry.item = nullptr;
        if (record->popUp == this)
            record->popUp = nullptr;
    }
    if (!frame)
        return;
    // The frame holds this pop-up: take it out first, so that deleting the
    // frame does not delete it a second time.
    BackingFrame* holder = frame;
    frame = nullptr;
    holder->nullParent();
    QWidget::setParent(nullptr);
    delete holder;
}

void Options2DPopUp::fill()
{
    if (!record)
        return;
    filling = true;
    const auto clamp = [](int v) { return std::clamp(v, 0, 65535); };
    intensityClipping->setChecked(record->intensityClipOn);
    intensityLow->setValue(clamp(record->intensityClipLow));
    intensityHigh->setValue(clamp(record->intensityClipHigh));
    rangeClipping->setChecked(record->rangeClipOn);
    rangeNear->setValue(clamp(record->rangeClipNear));
    rangeFar->setValue(clamp(record->rangeClipFar));
    limits[0] = 400;
    limits[1] = 25000;
    limits[2] = 400;
    limits[3] = 25000;
    record->getImageLimits(limits[0], limits[1], limits[2], limits[3]);
    header->clear();
    for (const auto& [key, texts] : record->headerParameters) {
        (void)key;
        new QTreeWidgetItem(header, {QString::fromStdString(texts[0]), QString::fromStdString(texts[1]),
                                     QString::fromStdString(texts[2]), QString::fromStdString(texts[3])});
    }
    masks->clear();
    for (MaskListEntry& entry : record->maskList) {
        auto* item = new QTreeWidgetItem(masks, {QString::fromLatin1(maskKindName(entry.maskKind))});
        if (maskKindHasCheckBox(entry.maskKind)) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, entry.shown ? Qt::Checked : Qt::Unchecked);
        }
        entry.item = item;
    }
    filling = false;
}

void Options2DPopUp::setImageInfo(const QString& text) { info->setPlainText(text); }

QString Options2DPopUp::imageInfo() const { return info->toPlainText(); }

void Options2DPopUp::apply()
{
    if (!record)
        return;
    record->intensityClipOn = intensityClipping->isChecked();
    record->intensityClipLow = intensityLow->value();
    record->intensityClipHigh = intensityHigh->value();
    record->rangeClipOn = rangeClipping->isChecked();
    record->rangeClipNear = rangeNear->value();
    record->rangeClipFar = rangeFar->value();
    record->applyOptions(false);
}

void Options2DPopUp::dismiss()
{
    if (frame)
        frame->hide();
}

void Options2DPopUp::activate()
{
    if (frame)
        frame->activateButton();
}
