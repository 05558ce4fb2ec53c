// The "Tests" tab: so far the screen copies between the simulated panel and the module
// (shown only with a module that has a display attached); the window adds "Autobaud".
#include "card/ScreenTransfers.h"
#include "ui/panels/PanelKit.h"
#include "ui/panels/Panels.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace q7::ui {

void BuildTestsTab(QWidget* page, PanelContext& ctx) {
    auto* column = new QVBoxLayout(page);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* toDisplay = kit::AddButton(column, "Copy Screen to Display", "Button22");
    auto* toScreen = kit::AddButton(column, "Copy Display to Screen", "Button24");
    for (QPushButton* button : {toDisplay, toScreen})
        ctx.RegisterVisibility(Visible::ConnectedDisplay, button);
    ctx.RegisterRole(ShellRole::CopyDisplayToScreen, toScreen);

    const auto Button22Click = [&ctx] {
        kit::SendBuilt(ctx, BuildScreenImage(ctx.Panel(), ctx.DeviceClass()));
    };
    const auto Button24Click = [&ctx] {
        Prompts& prompts = ctx.GetPrompts();
        CopyDisplayToScreen(ctx.GetEngine(), ctx.Panel(), ctx.Settings().startSector,
                            [&prompts](std::string_view message) { prompts.Message(message); });
    };
    ctx.OnClick(toDisplay, Button22Click);
    ctx.OnClick(toScreen, Button24Click);
}

} // namespace q7::ui
