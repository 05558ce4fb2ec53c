/*
 * Gives the widgets below a root their tooltips from two fixed tables, one keyed by caption and
 * one by object name. Buttons are tried by caption first; whatever still has no tip is tried by
 * name. A tip that is already there is kept, so one set elsewhere wins and a second call does not
 * change it. The widgets are searched once per call, so they must exist with their names and
 * captions by then.
 */
#include "ui/Tooltips.h"

#include <QAbstractButton>
#include <QRegularExpression>
#include <QWidget>

namespace q7::ui {

namespace {

// Both pointers refer to string literals, so the tables can be constexpr and nothing has to be
// freed.
struct Tip {
    const char* match; // object name pattern, or a button's exact caption
    const char* tip;
};

// By object name (a whole-name regular expression).
constexpr Tip kByName[] = {
    // "@A", "@P" and "@O" take a 32-bit address as two words; the sector commands a
    // 24-bit sector number as a byte and a word. The first pattern that matches wins.
    {"GroupAt[APO]_AddH", "High word of the 32-bit card address (sent as a word, then the "
                          "low word)"},
    {".*_AddH", "High byte of the sector number (sector numbers have three bytes: this "
                "byte, then the low word)"},
    {".*_AddL", "Low word of the card address, 0 to 65535"},
    {"GroupAtw_Text", "The bytes to write, as text"},
    {"GroupAt[CIV]_Pos[XY]", "Position on the module's screen, in pixels"},
    {"GroupAt[CI]_(Wid|Hig)", "Size of the screen block, in pixels"},
    {"GroupAtV_(Width|Height)", "Size of one video frame, in pixels"},
    {"GroupAtV_Frames", "Number of frames to play"},
    {"GroupAtV_Delay", "Delay between frames"},
};

// By caption (buttons and check boxes; blanks as on the control).
constexpr Tip kByCaption[] = {
    {"Double Ack to begin Xmit",
     "Tells the module to acknowledge twice before the file's data starts; the PC side of "
     "the exchange is the same either way"},
    {"Append to file", "Adds to the end of an existing card file instead of replacing it"},
    {"Log all data", "Writes every block of the transfer to the log (slow for large files)"},
    {"Start!", "Writes random data to the card, reads it back and logs every difference: "
               "what was on the card there is overwritten"},
    {"Echo", "Sends data packets of the chosen size and counts those the module echoes "
             "back unchanged"},
    {"Check Stack", "Asks the module for the most stack it has used"},
    {"Get extended RC", "Asks the module for the extended result code of its last command"},
    {"Misc test", "Reads one page of the module's flash (the page number beside) and offers "
                  "to save it"},
    {"Erase Flash", "Erases the module's flash page store: it cannot be undone"},
    {"Read CSD", "Reads and decodes the memory card's register of capacity and timings"},
    {"Touch Calibration", "Asks the module for its touch calibration"},
    {"Copy Screen to Display", "Sends the simulated screen to the module as one image command"},
    {"Copy Display to Screen",
     "Has the module save its screen to the card, then reads it into the simulated screen"},
    {"Autobaud", "Sends the autobaud byte; the module answers with an acknowledge"},
    {"Check Resp", "Reads and logs whatever the module has sent that nobody read yet"},
    {"Send Null", "Sends a single 0x00 byte"},
};

} // namespace

// Returns how many tips were newly set, 0 for a null root. The search goes through all levels
// below the root but does not include the root itself.
int ApplyTooltips(QWidget* root) {
    if (!root)
        return 0;
    int given = 0;
    const auto give = [&given](QWidget* w, const char* tip) {
        if (!w->toolTip().isEmpty())
            return;
        w->setToolTip(tip);
        ++given;
    };
    std::vector<std::pair<QRegularExpression, const char*>> names;
    // The patterns are built once, before the walk, not again for each widget. Anchoring makes
    // them cover the whole name; without it "GroupAtw_Text" would also match a longer name that
    // contains it.
    for (const Tip& t : kByName)
        names.emplace_back(QRegularExpression(QRegularExpression::anchoredPattern(t.match)), t.tip);
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->toolTip().isEmpty())
            continue;
        // Check boxes are abstract buttons too, so this covers them. Blanks around a caption are
        // dropped before comparing, so " Echo " is found as "Echo", but upper and lower case must
        // agree.
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            const QString caption = button->text().trimmed();
            for (const Tip& t : kByCaption)
                if (caption == QLatin1String(t.match)) {
                    give(w, t.tip);
                    break;
                }
            // A tip found by caption settles it, and the name patterns are not tried.
            if (!w->toolTip().isEmpty())
                continue;
        }
        const QString name = w->objectName();
        if (name.isEmpty())
            continue;
        // Order decides here: "GroupAtA_AddH" fits both the first pattern and ".*_AddH", and
        // stopping at the first gives it the 32-bit address text. "GroupAtC_AddH" fails the first
        // and gets the sector number text.
        for (const auto& [pattern, tip] : names)
            if (pattern.match(name).hasMatch()) {
                give(w, tip);
                break;
            }
    }
    return given;
}

} // namespace q7::ui
