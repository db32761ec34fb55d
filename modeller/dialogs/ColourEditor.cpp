/*
 * Runs one reusable modal dialog that edits an RGB colour as three whole percentages and shows it
 * in an OpenGL swatch. customColourPromptBox makes or reuses the dialog, loads it through
 * populateFields, runs it and copies customRGB back on OK. customRGB is the state shared by
 * sliders and swatch: slider moves write it through componentChanged, and paintGL reads it.
 * populateFields has to run before each showing, since the dialog still holds the values of its
 * last use.
 */
#include "ColourEditor.h"

#include "EntityPromptBoxes.h"

#include "modeller/shell/MainWindowServices.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cstdio>
#include <iostream>
#include <new>

namespace {

// Becomes null by itself when a parent destroys the dialog, so a later call makes a new one
// instead of using a dangling pointer.
QPointer<CustomColourPopUp> editor;

QString trEditor(const char* text) { return QCoreApplication::translate("CustomColourPopUp", text); }

// Expects the view's context to be current, as it is inside paintGL. A view that has no context
// yet is left alone.
void clearTo(QOpenGLWidget* view, const float rgb[3])
{
    QOpenGLContext* context = view->context();
    if (!context)
        return;
    QOpenGLFunctions* gl = context->functions();
    gl->glClearColor(rgb[0], rgb[1], rgb[2], 0.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

MyQGLWidget2::MyQGLWidget2(QWidget* parent, CustomColourPopUp* owner_) : QOpenGLWidget(parent), owner(owner_) {}

void MyQGLWidget2::paintGL()
{
    if (owner)
        clearTo(this, owner->customRGB);
}

CustomColourPopUp::CustomColourPopUp(QWidget* parent) : QDialog(parent)
{
    setObjectName("CustomColourPopUp");
    setWindowTitle(trEditor("Custom Colours Editor"));
    setMaximumSize(300, 260);
    setSizeGripEnabled(false);
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    GroupBox15 = new QGroupBox(trEditor("Colour Components"), this);
    GroupBox15->setObjectName("GroupBox15");
    GroupBox15->setToolTip(trEditor("The RGB colour components of the custom colour (0 to 100)."));
    QFont bold = GroupBox15->font();
    bold.setBold(true);
    GroupBox15->setFont(bold);
    // Child widgets inherit the bold font of the group box title, so the labels and fields are
    // given this plain copy.
    QFont normal = bold;
    normal.setBold(false);
    auto* grid = new QGridLayout(GroupBox15);
    const char* texts[3] = {"Red", "Green", "Blue"};
    const char* labelNames[3] = {"TextLabel1_5", "TextLabel1_5_3", "TextLabel1_5_4"};
    const char* sliderNames[3] = {"ligRedSlider", "ligGreenSlider", "ligBlueSlider"};
    const char* fieldNames[3] = {"redIntensityTextField", "greenIntensityTextField", "blueIntensityTextField"};
    const char* percentNames[3] = {"percentSignLabel4", "percentSignLabel5", "percentSignLabel6"};
    // Addresses of the members, so that the loop can store each new widget in its own field. Index
    // 0 is red, 1 green and 2 blue, the order of customRGB.
    QSlider** sliders[3] = {&ligRedSlider, &ligGreenSlider, &ligBlueSlider};
    QLineEdit** fields[3] = {&redIntensityTextField, &greenIntensityTextField, &blueIntensityTextField};
    for (int k = 0; k < 3; ++k) {
        auto* l = new QLabel(trEditor(texts[k]), GroupBox15);
        l->setObjectName(labelNames[k]);
        l->setFont(normal);
        grid->addWidget(l, k, 0);
        auto* s = new QSlider(Qt::Horizontal, GroupBox15);
        s->setObjectName(sliderNames[k]);
        s->setRange(0, 100);
        // Set before valueChanged is connected, so no slot runs yet. The 50 agrees with the field
        // text below and with the initial 0.5 in customRGB.
        s->setValue(50);
        s->setTickPosition(QSlider::TicksAbove);
        s->setTickInterval(10);
        s->setMinimumWidth(140);
        grid->addWidget(s, k, 1);
        *sliders[k] = s;
        auto* f = new QLineEdit(QStringLiteral("50"), GroupBox15);
        f->setObjectName(fieldNames[k]);
        f->setReadOnly(true);
        f->setFixedWidth(33);
        f->setFont(normal);
        grid->addWidget(f, k, 2);
        *fields[k] = f;
        auto* p = new QLabel(QStringLiteral("%"), GroupBox15);
        p->setObjectName(percentNames[k]);
        p->setFont(normal);
        grid->addWidget(p, k, 3);
    }
    layout->addWidget(GroupBox15);
    cusColDlgOGL = new MyQGLWidget2(this, this);
    cusColDlgOGL->setObjectName("cusColDlgOGL");
    cusColDlgOGL->setFixedSize(280, 50);
    layout->addWidget(cusColDlgOGL);
    auto* buttons = new QHBoxLayout;
    okButton = new QPushButton(trEditor("OK"), this);
    okButton->setObjectName("okButton");
    okButton->setDefault(true);
    okButton->setAutoDefault(true);
    cancelButton = new QPushButton(trEditor("Cancel"), this);
    cancelButton->setObjectName("cancelButton");
    // Keeps Cancel from becoming the default button when it has the focus, so Enter still means
    // OK.
    cancelButton->setAutoDefault(false);
    buttons->addWidget(okButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ligRedSlider, &QSlider::valueChanged, this, &CustomColourPopUp::redValueChanged);
    connect(ligGreenSlider, &QSlider::valueChanged, this, &CustomColourPopUp::greenValueChanged);
    connect(ligBlueSlider, &QSlider::valueChanged, this, &CustomColourPopUp::blueValueChanged);
    setTabOrder(ligRedSlider, ligGreenSlider);
    setTabOrder(ligGreenSlider, ligBlueSlider);
    setTabOrder(ligBlueSlider, okButton);
    setTabOrder(okButton, cancelButton);
}

// Takes texts and colour from the sliders and not from rgb, so all three agree on one whole
// percentage. A component of 190/255, about 0.745, gives slider 74, text 74 and customRGB 0.74.
int CustomColourPopUp::populateFields(const float rgb[3])
{
    const char* messages[3] = {"INVALID red component = %f (resetting to 0.5)",
                               "INVALID green component = %f (resetting to 0.5)",
                               "INVALID blue component = %f (resetting to 0.5)"};
    QSlider* sliders[3] = {ligRedSlider, ligGreenSlider, ligBlueSlider};
    QLineEdit* fields[3] = {redIntensityTextField, greenIntensityTextField, blueIntensityTextField};
    for (int k = 0; k < 3; ++k) {
        float c = rgb[k];
        // Written as a negated range test so that NaN, which fails both comparisons, is rejected
        // too.
        if (!(c >= 0.0f && c <= 1.0f)) {
            char text[96];
            std::snprintf(text, sizeof text, messages[k], static_cast<double>(c));
            showStatusMessage(text);
            c = 0.5f;
        }
        // With signals blocked the valueChanged slots do not run and the swatch is not repainted
        // for each component; the loop below does their work. The former blocking state is put
        // back afterwards.
        const bool blocked = sliders[k]->blockSignals(true);
        sliders[k]->setValue(static_cast<int>(static_cast<double>(c) * 100.0));
        sliders[k]->blockSignals(blocked);
    }
    for (int k = 0; k < 3; ++k) {
        fields[k]->setText(QString::number(sliders[k]->value()));
        customRGB[k] = static_cast<float>(sliders[k]->value()) * 0.01f;
    }
    cusColDlgOGL->update();
    return 0;
}

void CustomColourPopUp::componentChanged(int component, int value, QLineEdit* field)
{
    field->setText(QString::number(value));
    customRGB[component] = static_cast<float>(value) * 0.01f;
    // The swatch follows the slider at once.
    cusColDlgOGL->update();
    // update() only queues a paint that may be merged with later ones, while repaint() draws
    // before returning, in the middle of a drag.
    if (cusColDlgOGL->isVisible())
        cusColDlgOGL->repaint();
}

void CustomColourPopUp::redValueChanged(int value) { componentChanged(0, value, redIntensityTextField); }
void CustomColourPopUp::greenValueChanged(int value) { componentChanged(1, value, greenIntensityTextField); }
void CustomColourPopUp::blueValueChanged(int value) { componentChanged(2, value, blueIntensityTextField); }

int customColourPromptBox(QWidget* parent, float rgb[3])
{
    if (!rgb)
        return -1;
    // The editor belongs to the parent it was made with, so a call with another parent replaces
    // it. On the first call the pointer is null and the delete does nothing.
    if (!editor || editor->parentWidget() != parent) {
        delete editor.data();
        editor = new (std::nothrow) CustomColourPopUp(parent);
        if (!editor) {
            std::cout << "customColourPromptBox ==> out of memory!" << std::endl;
            return -5;
        }
    }
    editor->populateFields(rgb);
    // After a cancel customRGB still holds the abandoned edit, until the next populateFields
    // overwrites it.
    if (runPromptDialog(*editor) != QDialog::Accepted)
        return -1;
    for (int k = 0; k < 3; ++k)
        rgb[k] = editor->customRGB[k];
    return 0;
}

CustomColourPopUp* customColourEditor() { return editor.data(); }
