// "Variable Output": script variables to and from raw card sectors, printed on the
// screen through the formatted-string command, and exchanged with CSV files on the card.
#include "script/FormatCode.h"
#include "script/ScriptCommands.h"
#include "ui/ColorSwatch.h"
#include "ui/PanelContext.h"
#include "ui/panels/PanelKit.h"
#include "ui/panels/Panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace q7::ui {
namespace {

// The fields shared by both formatted-variable groups.
struct FormattedFields {
    // These pointers do not own the widgets: Qt's parent widgets do, once the form has taken them
    // in. Copying the struct is therefore cheap, and a click handler can keep its own copy for as
    // long as the page exists.
    QSpinBox* column;
    QSpinBox* row;
    QComboBox* font;
    ColorSwatch* color;
    QSpinBox* variable;

    // A combo box with nothing chosen reports index -1, which becomes font 0 here, so an empty
    // font list still gives a usable number.
    long Font() const { return std::max(0, font->currentIndex()); }
    Rgb565 Color() const { return ColorToRgb565(color->Color()); }
};

// Appends the shared rows to the form in call order, so a caller's own rows land below them. The
// prefix keeps object names apart between the two groups: "ChrX" becomes "FormattedVariableChrX"
// in one and "FormattedVariableFormatChrX" in the other.
FormattedFields AddFormattedFields(QFormLayout* form, PanelContext& ctx, const QString& prefix) {
    FormattedFields f{};
    f.column = kit::FormSpin(form, "Chr x:", prefix + "ChrX", 0, 50, 0);
    f.row = kit::FormSpin(form, "Chr y:", prefix + "ChrY", 0, 60, 0);
    f.font = new QComboBox;
    f.font->setObjectName(prefix + "Font");
    form->addRow("Font:", f.font);
    // The combo has no entries at this point; filling it is left to the context.
    ctx.RegisterFontSelector(f.font);
    f.color = new ColorSwatch(ctx.GetPrompts(), PcColor{255, 255, 255});
    f.color->setObjectName(prefix + "Color");
    f.color->setFixedSize(f.color->sizeHint());
    form->addRow("Color:", f.color);
    // Starts at 1, while the raw card transfers also accept variable 0.
    f.variable = kit::FormSpin(form, "Variable:", prefix + "Variable", 1, 15, 1);
    return f;
}

// Sends the command, or shows why it cannot be sent.
void SendOrRefuse(PanelContext& ctx, const CommandOrRefusal& built) {
    if (built.Refused())
        ctx.GetPrompts().Message(built.refusal);
    else
        ctx.Send(built.bytes);
}

} // namespace

// Builds the widgets once and connects the buttons; field values are read only when a button is
// clicked. The handlers hold ctx by reference, so it must outlive the page's buttons. They copy
// the widget pointers, because the local variables are gone by then.
void BuildVariableOutputTab(QWidget* page, PanelContext& ctx) {
    // Three columns: each card transfer over its formatted-variable group, then the two
    // CSV groups; side by side the long captions would not fit the tab's width.
    kit::Columns columns(page, 3);

    // 0x12 and 0x11: a variable to or from the raw card at a sector address.
    struct Transfer {
        const char* caption;
        const char* group;
        const char* prefix;
        const char* button;
        const char* name;
        // Both builders take variable, Add H and Add L in this order, which lets one loop serve
        // both directions.
        CommandBytes (*build)(long, long, long);
    };
    // The order decides the column: the write group goes to column 0 and the read group to column
    // 1. A third entry would land in column 2, above the CSV groups.
    const Transfer transfers[] = {
        {"0x12 - Write variable to RAW uSD", "GroupWriteVariable", "WriteVariable", "Write",
         "Button99", &BuildWriteVariable},
        {"0x11 - Read variable from RAW uSD", "GroupReadVariable", "ReadVariable", "Read",
         "Button11", &BuildReadVariable},
    };
    int column = 0;
    for (const Transfer& t : transfers) {
        auto* box = kit::Group(t.caption, t.group, nullptr);
        auto* form = kit::Tight(new QFormLayout(box));
        const QString prefix = t.prefix;
        auto* variable = kit::FormSpin(form, "Variable:", prefix + "Variable", 0, 15, 1);
        auto* addH = kit::FormSpin(form, "Add H:", prefix + "AddH", 0, 500, 1);
        auto* addL = kit::FormSpin(form, "Add L:", prefix + "AddL", 0, kWordMax, 0);
        auto* button = kit::AddButton(form, t.button, t.name);
        // The function pointer is copied out of t, since t refers to an element of a local array
        // that no longer exists when the button is clicked.
        ctx.OnClick(button, [&ctx, build = t.build, variable, addH, addL] {
            ctx.Send(build(variable->value(), addH->value(), addL->value()));
        });
        columns.Add(column++, box);
    }

    // The first "s": the variable as the string's only (control) character.
    auto* plainBox = kit::Group("s", "GroupFormattedVariable", nullptr);
    auto* plainForm = kit::Tight(new QFormLayout(plainBox));
    const FormattedFields plain = AddFormattedFields(plainForm, ctx, "FormattedVariable");
    auto* button103 = kit::AddButton(plainForm, "Formatted Variable", "Button103");
    ctx.OnClick(button103, [&ctx, plain] {
        // This builder returns plain bytes with no refusal, so the result goes straight to Send.
        ctx.Send(BuildFormattedVariable(plain.column->value(), plain.row->value(), plain.Font(),
                                        plain.Color(), plain.variable->value()));
    });
    ctx.RegisterVisibility(Visible::Variables, plainBox);
    columns.Add(0, plainBox);

    // The second "s": variable and number format, "DEC" at start. Sending needs a chosen
    // entry, since no code exists for none.
    auto* formatBox = kit::Group("s", "GroupFormattedVariableFormat", nullptr);
    auto* formatForm = kit::Tight(new QFormLayout(formatBox));
    const FormattedFields withFormat =
        AddFormattedFields(formatForm, ctx, "FormattedVariableFormat");
    auto* format = new QComboBox;
    format->setObjectName("FormattedVariableFormatFormat");
    // The click handler passes on the position in this list, so entries must stay in table order,
    // without sorting or skipping. The name is converted with its explicit length and needs no
    // terminating zero.
    for (const FormatEntry& entry : FormatCodes())
        format->addItem(
            QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
    // If the table had no "DEC", findText would return -1 and the combo would start with nothing
    // chosen.
    format->setCurrentIndex(format->findText("DEC"));
    formatForm->addRow("Format:", format);
    auto* button121 = kit::AddButton(formatForm, "Formatted Variable", "Button121");
    ctx.OnClick(button121, [&ctx, withFormat, format] {
        // Index 0 is a real format, so only a negative index becomes nullopt. Unlike Font(), a
        // missing choice is not replaced by the first entry.
        const int index = format->currentIndex();
        SendOrRefuse(ctx, BuildFormattedVariableWithFormat(
                              withFormat.column->value(), withFormat.row->value(),
                              withFormat.Font(), withFormat.Color(), withFormat.variable->value(),
                              index < 0 ? std::nullopt : std::optional<int>(index)));
    });
    // Uses the same visibility key as the plain group, so the two are governed together.
    ctx.RegisterVisibility(Visible::Variables, formatBox);
    columns.Add(1, formatBox);

    // 0x13 Read CSV
    auto* readBox = kit::Group("0x13 Read CSV FAT", "GroupReadCsv", nullptr);
    auto* readForm = kit::Tight(new QFormLayout(readBox));
    auto* readList = kit::FormEdit(readForm, "Variables:", "CsvReadVariables", "S1 x1 x2");
    // The click handler casts the chosen index to CsvReadMode, so the order of these captions must
    // match that enum.
    auto* readOp = kit::FormChoice(readForm, "Operation", "CsvReadOperation",
                                   {"First", "Previous", "Next", "Last"}, 2);
    auto* readClose = new QCheckBox("Close");
    readClose->setObjectName("CsvReadClose");
    readForm->addRow(readClose);
    auto* readDelim = kit::FormEdit(readForm, "Delim:", "CsvReadDelim", ",");
    readDelim->setMaxLength(1);
    auto* readFile = kit::FormEdit(readForm, "File:", "CsvReadFile", "abcd");
    auto* button72 = kit::AddButton(readForm, "Read CSV", "Button72");
    ctx.OnClick(button72, [&ctx, readList, readOp, readClose, readDelim, readFile] {
        // Each field is converted only if the one before it succeeded. If the variable list fails,
        // delim and file become nullopt without their fields being looked at.
        const auto list = kit::EightBitText(ctx, readList->text());
        const auto delim = list ? kit::EightBitText(ctx, readDelim->text()) : std::nullopt;
        const auto file = delim ? kit::EightBitText(ctx, readFile->text()) : std::nullopt;
        // Checking file alone is enough: it can hold a value only when list and delim do, which
        // makes the three dereferences below valid.
        if (!file)
            return;
        SendOrRefuse(ctx, BuildReadCsv(*list, static_cast<CsvReadMode>(readOp->currentIndex()),
                                       readClose->isChecked(), *delim, *file));
    });
    columns.Add(2, readBox);

    // 0x14 Write CSV
    auto* writeBox = kit::Group("0x14 Write CSV FAT", "GroupWriteCsv", nullptr);
    auto* writeForm = kit::Tight(new QFormLayout(writeBox));
    auto* writeList =
        kit::FormEdit(writeForm, "Variables:", "CsvWriteVariables", "S1 S2 1 2 s3 s4 s5");
    // As with the read modes, the position is cast to the enum: "New" is index 0 and "Append" is
    // index 1, and CsvWriteMode must agree.
    auto* writeOp =
        kit::FormChoice(writeForm, "Operation", "CsvWriteOperation", {"New", "Append"}, 1);
    auto* writeClose = new QCheckBox("Close");
    writeClose->setObjectName("CsvWriteClose");
    writeForm->addRow(writeClose);
    auto* writeDelim = kit::FormEdit(writeForm, "Delim:", "CsvWriteDelim", ",");
    writeDelim->setMaxLength(1);
    auto* writeFile = kit::FormEdit(writeForm, "File:", "CsvWriteFile", "abcd");
    auto* button110 = kit::AddButton(writeForm, "Write CSV", "Button110");
    ctx.OnClick(button110, [&ctx, writeList, writeOp, writeClose, writeDelim, writeFile] {
        const auto list = kit::EightBitText(ctx, writeList->text());
        const auto delim = list ? kit::EightBitText(ctx, writeDelim->text()) : std::nullopt;
        const auto file = delim ? kit::EightBitText(ctx, writeFile->text()) : std::nullopt;
        // The same chain as for reading: one failed conversion leaves file empty, and nothing is
        // built or sent.
        if (!file)
            return;
        SendOrRefuse(ctx, BuildWriteCsv(*list, static_cast<CsvWriteMode>(writeOp->currentIndex()),
                                        writeClose->isChecked(), *delim, *file));
    });
    columns.Add(2, writeBox);
    // Comes after the last Add, when columns 0 and 1 each hold a transfer and a formatted group,
    // and column 2 holds the CSV read and write groups.
    columns.Finish();
}

} // namespace q7::ui
