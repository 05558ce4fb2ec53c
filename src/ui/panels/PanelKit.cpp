/*
 * Supplies the building blocks from which panels are put together, and the last step before a
 * command is sent. A panel creates named controls with the small factory functions, places them
 * with Form or RadioBox, and collects the finished groups in Columns, which lays them out when
 * Finish is called. Form keeps a row and column position that its methods share, so the order of
 * calls decides where a control lands. On the sending side, EightBitText turns text into bytes or
 * reports why it cannot, and SendBuilt shows a built command's messages before passing on its
 * bytes.
 */
#include "ui/panels/PanelKit.h"

#include "ui/panels/ColumnFlow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace q7::ui::kit {

QGroupBox* Group(const QString& caption, const QString& name, QWidget* parent) {
    auto* group = new QGroupBox(caption, parent);
    // The object name is what lookups by name rely on; the caption can change without affecting
    // them.
    group->setObjectName(name);
    return group;
}

QSpinBox* Spin(const QString& name, int min, int max, int value, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    // The range must come before the value, because setValue clamps to the current range. A new
    // QSpinBox runs from 0 to 99, so a default of 1000 set first would end up as 99.
    spin->setRange(min, max);
    spin->setValue(value);
    return spin;
}

QPushButton* Button(const QString& caption, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// The button is created without a parent and gets one from the layout. In a form layout it takes a
// whole row, without a label.
QPushButton* AddButton(QLayout* layout, const QString& caption, const QString& name) {
    auto* button = Button(caption, name, nullptr);
    if (auto* form = qobject_cast<QFormLayout*>(layout))
        form->addRow(button);
    else
        layout->addWidget(button);
    return button;
}

QCheckBox* Check(const QString& caption, const QString& name, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QLineEdit* Edit(const QString& text, const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setCursorPosition(0); // show a long default from its start
    return edit;
}

QSpinBox* FormSpin(QFormLayout* form, const QString& caption, const QString& name, int min, int max,
                   int value) {
    QSpinBox* spin = Spin(name, min, max, value, nullptr);
    form->addRow(caption, spin);
    return spin;
}

QComboBox* FormChoice(QFormLayout* form, const QString& caption, const QString& name,
                      const QStringList& items, int current) {
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    combo->addItems(items);
    // Must follow addItems: an empty combo box has no entry to select.
    combo->setCurrentIndex(current);
    form->addRow(caption, combo);
    return combo;
}

QLineEdit* FormEdit(QFormLayout* form, const QString& caption, const QString& name,
                    const QString& text) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(name);
    form->addRow(caption, edit);
    return edit;
}

ColorSwatch* Swatch(PanelSender& ctx, PcColor initial, const QString& name, QWidget* parent) {
    auto* swatch = new ColorSwatch(ctx.GetPrompts(), initial, parent);
    swatch->setObjectName(name);
    return swatch;
}

QComboBox* FontList(PanelShell& ctx, const QString& name, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    // Not editable: a typed text would have no entry index to send.
    list->setEditable(false);
    // Each caption equals its index, so the number the user sees is the one FontNumber returns.
    list->addItems({"0", "1", "2", "3"});
    list->setCurrentIndex(0);
    ctx.RegisterFontSelector(list);
    return list;
}

// A combo box without a selection reports -1, which is turned into font 0 so that the result is
// not negative.
int FontNumber(const QComboBox* list) {
    return list->currentIndex() < 0 ? 0 : list->currentIndex();
}

// The grid is installed on the box and owned by it, so a Form can be a local variable that goes
// away once the controls are placed. The box must not have a layout yet.
Form::Form(QWidget* box) : m_grid(new QGridLayout(box)) {
    m_grid->setContentsMargins(4, 2, 4, 4);
    m_grid->setHorizontalSpacing(4);
    m_grid->setVerticalSpacing(3);
}

// Each call uses two grid columns, label then control, so two calls in one row fill columns 0 to
// 3. An empty caption leaves the label cell free, which keeps the control in line with those
// above, and returns null.
QLabel* Form::Add(const QString& caption, QWidget* control) {
    QLabel* label = nullptr;
    if (!caption.isEmpty()) {
        label = new QLabel(caption, m_grid->parentWidget());
        label->setBuddy(control);
        m_grid->addWidget(label, m_row, m_column, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_grid->addWidget(control, m_row, m_column + 1);
    m_column += 2;
    return label;
}

void Form::AddAcross(QWidget* control, Qt::Alignment alignment) {
    m_grid->addWidget(control, m_row, m_column, 1, 2, alignment);
    m_column += 2;
}

// A column span of -1 reaches to the right edge of the grid. The row is advanced by hand because
// m_column is 0 at this point and NewRow would then stay in the same row.
void Form::AddWide(QWidget* control) {
    NewRow();
    m_grid->addWidget(control, m_row, 0, 1, -1);
    ++m_row;
}

// Does nothing at the start of a row, so repeated calls leave no empty rows; AddWide and AddPoint
// rely on this.
void Form::NewRow() {
    if (m_column != 0)
        ++m_row;
    m_column = 0;
}

RadioBox::RadioBox(const QString& caption, const QString& name, const QStringList& items,
                   int selected, QWidget* parent, int columns)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this)), m_columns(columns) {
    setObjectName(name);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 0, 4, 2);
    grid->setVerticalSpacing(0);
    grid->setHorizontalSpacing(6);
    // idClicked comes from clicks and not from setChecked, so SetItemIndex does not call the
    // handler. m_onClicked is read at click time and may still be unset.
    QObject::connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_onClicked)
            m_onClicked(id);
    });
    // Runs after the grid is created, since SetItems fetches it through layout(), and before the
    // selection, which needs the buttons.
    SetItems(items);
    SetItemIndex(selected);
}

// Gives -1 when no button is checked.
int RadioBox::ItemIndex() const {
    return m_group->checkedId();
}

void RadioBox::SetItemIndex(int index) {
    if (index < 0 || index >= Count()) {
        // An exclusive group keeps one button checked; lift it to clear the selection.
        m_group->setExclusive(false);
        for (QRadioButton* b : m_buttons)
            b->setChecked(false);
        m_group->setExclusive(true);
        return;
    }
    m_buttons[static_cast<std::size_t>(index)]->setChecked(true);
}

// Replaces all the buttons and leaves none of them checked, so a caller that needs a selection
// must set it afterwards.
void RadioBox::SetItems(const QStringList& items) {
    for (QRadioButton* b : m_buttons) {
        m_group->removeButton(b);
        delete b;
    }
    m_buttons.clear();
    auto* grid = static_cast<QGridLayout*>(layout());
    // Rounds up, so 5 items in 2 columns need (5 + 2 - 1) / 2 = 3 rows. The items then run down
    // the columns: 0 to 2 in the first, 3 and 4 in the second. m_columns must not be 0.
    const int rows = (static_cast<int>(items.size()) + m_columns - 1) / m_columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setObjectName(objectName() + "_" + QString::number(i));
        // The id is the item's position, which is why ItemIndex and the click handler can return
        // it unchanged.
        m_group->addButton(b, i);
        grid->addWidget(b, rows == 0 ? 0 : i % rows, rows == 0 ? 0 : i / rows);
        m_buttons.push_back(b);
    }
}

QRadioButton* RadioBox::Item(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return m_buttons[static_cast<std::size_t>(index)];
}

// Gives one byte per character, or nullopt after telling the user. U+00E9 becomes the byte 0xE9,
// while U+20AC is above 0xFF and stops the conversion. Empty text yields an empty string, not
// nullopt.
std::optional<std::string> EightBitText(PanelSender& ctx, const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    // Walks whole code points, so a character stored as a surrogate pair is shown complete in the
    // message.
    for (char32_t code : text.toUcs4()) {
        if (code > 0xFF) {
            const QString shown = QString::fromUcs4(&code, 1);
            ctx.GetPrompts().Message("The text holds the character \"" + shown.toStdString() +
                                     "\", which has no 8-bit code; nothing was sent");
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(code));
    }
    return bytes;
}

void SendBuilt(PanelSender& ctx, const BuiltCommand& built, bool log, bool showOutcome) {
    for (const std::string& message : built.messages)
        ctx.GetPrompts().Message(message);
    if (!built.Sends())
        return;
    SendOptions options{.log = log, .showOutcome = showOutcome};
    // A negative override keeps the default timeout of SendOptions; 0 counts as a real value.
    if (built.timeoutOverrideMs >= 0)
        options.timeoutMs = built.timeoutOverrideMs;
    ctx.Send(built.bytes, options);
}

Columns::Columns(QWidget* page, int count)
    : m_page(page), m_columns(static_cast<std::size_t>(count)) {}

void Columns::Add(int column, QWidget* group) {
    // The index is not checked, so it must be from 0 to one less than the count given to the
    // constructor.
    m_columns[static_cast<std::size_t>(column)].push_back(group);
}

void Columns::Finish() {
    auto* flow = new ColumnFlowLayout(m_page);
    for (const std::vector<QWidget*>& column : m_columns) {
        for (QWidget* group : column)
            flow->addWidget(group);
        flow->NextColumn();
    }
}

} // namespace q7::ui::kit

namespace q7::ui::kit {

Point PointSpins::Value() const {
    return {x->value(), y->value()};
}

// Turns a caption into part of an object name by dropping everything but letters and digits and
// capitalising the first letter after each gap: "Res to Var" becomes "ResToVar".
QString NamePart(const QString& caption) {
    QString part;
    bool upper = true;
    for (QChar ch : caption) {
        if (ch.isLetterOrNumber()) {
            part += upper ? ch.toUpper() : ch;
            upper = false;
        } else {
            upper = true;
        }
    }
    return part;
}

// Puts the pair in a row of its own. The braces evaluate from left to right, so x is created
// before y and comes first in the focus order.
PointSpins AddPoint(Form& form, QWidget* parent, const QString& prefix, const QString& xCaption,
                    const QString& yCaption, Point initial) {
    form.NewRow();
    PointSpins spins{
        Spin(prefix + "_" + NamePart(xCaption), kCoordMin, kCoordMax, initial.x, parent),
        Spin(prefix + "_" + NamePart(yCaption), kCoordMin, kCoordMax, initial.y, parent)};
    form.Add(xCaption, spins.x);
    form.Add(yCaption, spins.y);
    form.NewRow();
    return spins;
}

// Hands out the preset path once: the property is removed on reading, so the next call returns
// nullopt until a new path is set.
std::optional<std::string> TakePresetPcFile(QObject* button) {
    const QString path = button->property(kPresetPcFile).toString();
    if (path.isEmpty())
        return std::nullopt;
    // Setting an invalid QVariant removes a dynamic property.
    button->setProperty(kPresetPcFile, QVariant());
    return path.toStdString();
}

} // namespace q7::ui::kit
