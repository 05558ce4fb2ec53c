#pragma once
// Small helpers the command tabs share: group boxes, spins, buttons, swatches, radio
// groups and font lists built the same way everywhere, and the step that shows a
// builder's messages before sending its bytes.

#include "commands/BuiltCommand.h"
#include "commands/GraphicsCommands.h"
#include "link/Color.h"
#include "ui/ColorSwatch.h"
#include "ui/PanelContext.h"

#include <QGroupBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QBoxLayout;

namespace q7::ui::kit {

QGroupBox* Group(const QString& caption, const QString& name, QWidget* parent);
QSpinBox* Spin(const QString& name, int min, int max, int value, QWidget* parent);
QPushButton* Button(const QString& caption, const QString& name, QWidget* parent);
// A new named button at the end of a layout: its own row in a QFormLayout.
QPushButton* AddButton(QLayout* layout, const QString& caption, const QString& name);
QCheckBox* Check(const QString& caption, const QString& name, QWidget* parent);
QLineEdit* Edit(const QString& text, const QString& name, QWidget* parent);
ColorSwatch* Swatch(PanelSender& ctx, PcColor initial, const QString& name, QWidget* parent);
// A captioned row of a QFormLayout holding a new spin, list or edit line.
QSpinBox* FormSpin(QFormLayout* form, const QString& caption, const QString& name, int min, int max,
                   int value);
QComboBox* FormChoice(QFormLayout* form, const QString& caption, const QString& name,
                      const QStringList& items, int current);
QLineEdit* FormEdit(QFormLayout* form, const QString& caption, const QString& name,
                    const QString& text);
// A non-editable list of the four fonts, registered for the ROM refill.
QComboBox* FontList(PanelShell& ctx, const QString& name, QWidget* parent);
// The font number is the entry's index; an empty list counts as font 0.
int FontNumber(const QComboBox* list);

// Rows of "label  control" in a two-column grid (or more columns side by side).
class Form {
  public:
    explicit Form(QWidget* box);
    // Adds a caption and a control in the next free cell pair of the row; NewRow starts
    // another row.
    QLabel* Add(const QString& caption, QWidget* control);
    void AddWide(QWidget* control); // one control over the full width of a new row
    // One control over the next caption and control cells, so a wide button does not
    // widen the spin column above it.
    void AddAcross(QWidget* control, Qt::Alignment alignment = {});
    void NewRow();

  private:
    QGridLayout* m_grid;
    int m_row = 0;
    int m_column = 0;
};

// A radio group: a captioned box of exclusive radio buttons whose index is the value.
class RadioBox : public QGroupBox {
  public:
    RadioBox(const QString& caption, const QString& name, const QStringList& items, int selected,
             QWidget* parent, int columns = 1);
    int ItemIndex() const;
    // -1 clears the selection.
    void SetItemIndex(int index);
    // Replaces the entries; none is selected afterwards.
    void SetItems(const QStringList& items);
    QRadioButton* Item(int index) const;
    int Count() const { return static_cast<int>(m_buttons.size()); }
    // Runs when the user clicks an entry.
    void OnClicked(std::function<void(int)> handler) { m_onClicked = std::move(handler); }

  private:
    QButtonGroup* m_group;
    std::vector<QRadioButton*> m_buttons;
    int m_columns;
    std::function<void(int)> m_onClicked;
};

// The edit line's text as the 8-bit bytes the module takes. A character without an
// 8-bit code is refused with a message (nothing would show what was sent for it).
std::optional<std::string> EightBitText(PanelSender& ctx, const QString& text);

// Shows the builder's messages, then sends its bytes if it has any.
void SendBuilt(PanelSender& ctx, const BuiltCommand& built, bool log = true,
               bool showOutcome = true);

// Controls on other tabs that the new image format makes redundant ("Wid" and "Hig" of
// "@I", "Width:", "Height:" and "Frames:" of "@V", with their captions) carry this
// property set to true; the "New Fmt Images" toggle hides them and shows them again.
inline constexpr const char* kOldImageFormatField = "oldImageFormatField";

// A "Write File" or "Read File" button of the "Fat" tab carrying this property (a
// non-empty path) takes it as the PC file on its next click instead of asking, then
// clears it: the transfer sequences of the "Tests" tab run the panels without a dialog.
inline constexpr const char* kPresetPcFile = "presetPcFile";
// Takes the preset path off the button, if it has one.
std::optional<std::string> TakePresetPcFile(QObject* button);

// Finds a control of the window by object name (other tabs' controls, status boxes).
template <typename T> T* Find(PanelShell& ctx, const char* name) {
    return ctx.Window() ? ctx.Window()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// The compact margins every group of these tabs uses; returns the layout.
template <typename L> L* Tight(L* layout) {
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(3);
    return layout;
}

// Columns of group boxes side by side, at the top left of the page; a column taller
// than the page's room goes on beside it (ColumnFlowLayout).
class Columns {
  public:
    explicit Columns(QWidget* page, int count);
    void Add(int column, QWidget* group);
    // Lays the groups out, column by column in the order they were added.
    void Finish();

  private:
    QWidget* m_page;
    std::vector<std::vector<QWidget*>> m_columns;
};

} // namespace q7::ui::kit

namespace q7::ui::kit {

// An x and a y spin (0 to 500) on one row of a form, named <prefix>_<X|Y>.
struct PointSpins {
    QSpinBox* x;
    QSpinBox* y;
    Point Value() const;
};
PointSpins AddPoint(Form& form, QWidget* parent, const QString& prefix, const QString& xCaption,
                    const QString& yCaption, Point initial);

// "Start x:" -> "StartX": the object-name part of a caption.
QString NamePart(const QString& caption);

} // namespace q7::ui::kit
