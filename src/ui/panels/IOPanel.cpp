// The "I/O" tab: read bus "a", read pin "i", write bus "W" with its live byte label,
// write pin "y".
#include "commands/PeripheralCommands.h"
#include "commands/ReplyLines.h"
#include "ui/panels/PanelKit.h"
#include "ui/panels/Panels.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <array>

namespace q7::ui {
namespace {

using namespace kit;

// Builds four groups that turn pin and bus controls into commands and pass them straight to the
// context's Send. The handlers do no checking of their own and rely on the ranges set on the spin
// boxes. The write bus group folds eight check boxes into one byte through a single closure that
// serves both the label and the command, so the two agree. None of the groups registers a
// visibility rule.
QGroupBox* BuildReadBusGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("(a) Read Bus", "Groupa_ReadBus", page);
    Form form(group);
    auto* button = Button("Read Bus", "Button129", group);
    form.Add({}, button);
    const auto Button129Click = [&ctx] { ctx.Send(BuildReadBus()); };
    ctx.OnClick(button, Button129Click);
    return group;
}

QGroupBox* BuildReadPinGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("(i) Read Pin", "Groupi_ReadPin", page);
    Form form(group);
    auto* pin = Spin("Groupi_ReadPin_Pin", 0, kPinMax, 0, group);
    form.Add("Pin:", pin);
    auto* button = Button("Read Pin", "Button130", group);
    form.Add({}, button);
    const auto Button130Click = [&ctx, pin] { ctx.Send(BuildReadPin(pin->value())); };
    ctx.OnClick(button, Button130Click);
    return group;
}

QGroupBox* BuildWriteBusGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("(W) Write Bus", "GroupW_WriteBus", page);
    auto* grid = Tight(new QGridLayout(group));
    // The index is the position from the left, not the bit number: boxes[0] is bit 7 and boxes[7]
    // is bit 0.
    std::array<QCheckBox*, 8> boxes{};
    // Leftmost box is bit 7.
    for (int i = 0; i < 8; ++i) {
        auto* box = Check({}, "GroupW_WriteBus_Bit" + QString::number(7 - i), group);
        box->setToolTip("Bit " + QString::number(7 - i));
        grid->addWidget(box, 0, i);
        boxes[static_cast<std::size_t>(i)] = box;
    }
    auto* label = new QLabel(group);
    label->setObjectName("GroupW_WriteBus_Value");
    // The second row is split in halves under the eight boxes, with the label across columns 0 to
    // 3 and the button across 4 to 7.
    grid->addWidget(label, 1, 0, 1, 4);
    auto* button = Button("Write Bus", "Button131", group);
    grid->addWidget(button, 1, 4, 1, 4);

    // The closure copies the array of pointers, so it stays usable after this function returns.
    // The bits keep the left-to-right order: with only the outermost boxes ticked, bits 7 and 0
    // are set, which is 128 + 1 = 129.
    auto busByte = [boxes] {
        std::array<bool, 8> bits{};
        for (std::size_t i = 0; i < boxes.size(); ++i)
            bits[i] = boxes[i]->isChecked();
        return BusByte(bits);
    };
    // CheckBox22Click, shared by all eight, and once at start.
    auto refresh = [label, busByte] {
        label->setText(QString::fromStdString(BusByteLabel(busByte())));
    };
    // Qt emits clicked for user actions but not for setChecked, so code that sets a box itself
    // would also have to call refresh to keep the label right.
    for (QCheckBox* box : boxes)
        QObject::connect(box, &QCheckBox::clicked, label, refresh);
    refresh();
    // The byte is worked out again from the boxes at the click, not parsed back from the label.
    const auto Button131Click = [&ctx, busByte] { ctx.Send(BuildWriteBus(busByte())); };
    ctx.OnClick(button, Button131Click);
    return group;
}

QGroupBox* BuildWritePinGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("(y) Wryte Pin", "Groupy_WrytePin", page);
    Form form(group);
    auto* pin = Spin("Groupy_WrytePin_Pin", 0, kPinMax, 0, group);
    // The range limits the pin level to 0 or 1, and the handler passes it on unchanged.
    auto* value = Spin("Groupy_WrytePin_Value", 0, 1, 0, group);
    form.Add("Pin:", pin);
    form.Add("Value:", value);
    auto* button = Button("Write Pin", "Button132", group);
    form.AddWide(button);
    const auto Button132Click = [&ctx, pin, value] {
        ctx.Send(BuildWritePin(pin->value(), value->value()));
    };
    ctx.OnClick(button, Button132Click);
    return group;
}

} // namespace

void BuildIOTab(QWidget* page, PanelContext& ctx) {
    Columns columns(page, 2);
    columns.Add(0, BuildReadBusGroup(ctx, page));
    columns.Add(0, BuildReadPinGroup(ctx, page));
    columns.Add(1, BuildWriteBusGroup(ctx, page));
    columns.Add(1, BuildWritePinGroup(ctx, page));
    columns.Finish();
}

} // namespace q7::ui
