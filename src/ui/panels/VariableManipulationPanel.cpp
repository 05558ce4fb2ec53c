// "Variable Manipulation": arithmetic on the module's script variables and the string
// operations. The module keeps the variables; the tool only builds the commands.
#include "script/ScriptCommands.h"
#include "ui/PanelContext.h"
#include "ui/panels/PanelKit.h"
#include "ui/panels/Panels.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace q7::ui {

// Fills the page with two boxes side by side, one for string operations and one for arithmetic,
// each with a button that sends a single command built from its fields. The handlers copy the
// widget pointers and read the values on the click, while ctx is held by reference and must
// outlive the connections. Widgets are created without a parent and get one when they are added to
// a layout, which then makes Qt responsible for deleting them.
void BuildVariableManipulationTab(QWidget* page, PanelContext& ctx) {
    auto* row = new QHBoxLayout(page);

    auto* stringBox = new QGroupBox("0x0D - Manipulate string variable");
    stringBox->setObjectName("GroupManipulateString");
    auto* stringForm = new QFormLayout(stringBox);
    // The position in this list is cast directly to StringOp, so the captions must keep the order
    // of the enum; "Copy", for example, is sent as value 2.
    auto* stringOp =
        kit::FormChoice(stringForm, "Operation", "StringOperation",
                        {"Convert to String", "Convert to Number", "Copy", "Append", "Compare"}, 0);
    auto* dest = kit::FormSpin(stringForm, "Dest:", "StringDest", 0, 15, 1);
    auto* source = kit::FormSpin(stringForm, "Source:", "StringSource", 0, 65535, 0);
    auto* text = new QLineEdit("Edit19");
    text->setObjectName("Edit19");
    stringForm->addRow(text);
    auto* button107 = new QPushButton("Manipulate");
    button107->setObjectName("Button107");
    stringForm->addRow(button107);
    ctx.OnClick(button107, [&ctx, stringOp, dest, source, text] {
        // The text is converted whichever operation is selected, so text that cannot be converted
        // stops the command in every case.
        const auto bytes = kit::EightBitText(ctx, text->text());
        if (!bytes)
            return;
        ctx.Send(BuildManipulateString(static_cast<StringOp>(stringOp->currentIndex()),
                                       dest->value(), source->value(), *bytes));
    });
    // Top alignment keeps the box at its own height; without it the row would stretch it to the
    // full height of the page.
    row->addWidget(stringBox, 0, Qt::AlignTop);

    auto* varBox = new QGroupBox("0x0D - Manipulate variable");
    varBox->setObjectName("GroupManipulateVariable");
    auto* varForm = new QFormLayout(varBox);
    auto* variable = kit::FormSpin(varForm, "Variable:", "ManipulateVariable", 0, 15, 1);
    // Cast by position to VariableOp, like the string operations. Counting from 0, "Add 32" is 2
    // and "Shl" is 12, so a caption inserted in the middle would shift all those after it.
    auto* op = kit::FormChoice(varForm, "Operation", "ManipulateOperation",
                               {"Move", "Add", "Add 32", "Sub", "Sub 32", "Mul", "Mul 32", "Div",
                                "Div 32", "Mod", "Mod 32", "Xor", "Shl", "Shr", "And", "Or"},
                               0);
    auto* data = kit::FormSpin(varForm, "Data", "ManipulateData", 0, kWordMax, 0);
    auto* button123 = new QPushButton("Manipulate");
    button123->setObjectName("Button123");
    varForm->addRow(button123);
    ctx.OnClick(button123, [&ctx, variable, op, data] {
        ctx.Send(BuildManipulateVariable(
            variable->value(), static_cast<VariableOp>(op->currentIndex()), data->value()));
    });
    // Only this box is registered for visibility; the string box is not.
    ctx.RegisterVisibility(Visible::Variables, varBox);
    row->addWidget(varBox, 0, Qt::AlignTop);
    row->addStretch(1);
}

} // namespace q7::ui
