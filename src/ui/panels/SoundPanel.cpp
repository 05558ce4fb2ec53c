// The "Sound" tab: volume "v" and WAV playback "@l" from the module's card.
#include "commands/PeripheralCommands.h"
#include "ui/panels/PanelKit.h"
#include "ui/panels/Panels.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <utility>

namespace q7::ui {
namespace {

using namespace kit;

// The value button reads the spin box when clicked, so it sends the number then shown; the six
// step buttons carry a fixed step instead.
QGroupBox* BuildVolumeGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("Volume", "GroupVolume", page);
    Form form(group);
    auto* value = Spin("GroupVolume_Value", kVolumeMin, kVolumeMax, kVolumeDefault, group);
    form.Add("Value:", value);
    auto* set = Button("Set Volume", "Button53", group);
    form.Add({}, set);
    const auto Button53Click = [&ctx, value] { ctx.Send(BuildSetVolume(value->value())); };
    ctx.OnClick(set, Button53Click);
    // The captions here and the kinds below are paired by index, so both need the same order and
    // the loop's 6 entries: index 4 is "Volume Up 8" in one and Up8 in the other.
    const std::pair<const char*, const char*> steps[] = {
        {"Mute", "Button54"},        {"Unmute", "Button55"},      {"Volume Up", "Button56"},
        {"Volume Down", "Button57"}, {"Volume Up 8", "Button60"}, {"Volume Down 8", "Button61"},
    };
    const VolumeStep kinds[] = {VolumeStep::Mute, VolumeStep::Unmute, VolumeStep::Up,
                                VolumeStep::Down, VolumeStep::Up8,    VolumeStep::Down8};
    for (int i = 0; i < 6; ++i) {
        if (i % 2 == 0)
            form.NewRow();
        auto* button = Button(steps[i].first, steps[i].second, group);
        form.Add({}, button);
        // Copied into the handler by value, because the array and the loop index are gone when the
        // click comes.
        const VolumeStep step = kinds[i];
        ctx.OnClick(button, [&ctx, step] { ctx.Send(BuildVolumeStep(step)); });
    }
    return group;
}

QGroupBox* BuildWavGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("Wav", "GroupWav", page);
    Form form(group);
    QStringList options;
    // The length is passed along, so an entry needs no terminating null. The order of the entries
    // matters: the handler sends the index of the chosen option, not its text.
    for (auto entry : kWavOptionEntries)
        options << QString::fromLatin1(entry.data(), static_cast<qsizetype>(entry.size()));
    auto* option = new RadioBox("Option", "GroupWav_Option", options, 0, group, 2);
    form.AddWide(option);
    const PlayWavPanel defaults;
    auto* file = Edit(QString::fromStdString(defaults.fileName), "GroupWav_File", group);
    form.Add({}, file);
    auto* button = Button("Play WAV", "Button58", group);
    form.Add({}, button);
    // The name is converted at the click, and if EightBitText yields no value, nothing is sent.
    const auto Button58Click = [&ctx, option, file] {
        if (const auto name = EightBitText(ctx, file->text()))
            ctx.Send(BuildPlayWav({option->ItemIndex(), *name}));
    };
    ctx.OnClick(button, Button58Click);
    return group;
}

} // namespace

void BuildSoundTab(QWidget* page, PanelContext& ctx) {
    Columns columns(page, 2);
    columns.Add(0, BuildVolumeGroup(ctx, page));
    columns.Add(1, BuildWavGroup(ctx, page));
    columns.Finish();
}

} // namespace q7::ui
