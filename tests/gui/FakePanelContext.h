#pragma once
// The main window's side of a tab panel, on fakes: a tab built on a page of `window`
// sends through an engine in No Display mode (or to the fake port once a test opens
// it), logs into `lines` and registers its controls into plain lists a test reads.

#include "q7test/Fakes.h"
#include "sim/CommandSimulator.h"
#include "ui/BusyGuard.h"
#include "ui/PanelContext.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSpinBox>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class FakePanelContext : public q7::ui::PanelContext {
  public:
    using Visible = q7::ui::Visible;

    q7test::FakeWorld w;
    q7::SimPanel& panel = w.session.Panel();
    q7::RomImage& rom = w.session.Rom();
    // Not attached to the engine unless a test does so: only the orientation turns it.
    q7::CommandSimulator& simulator = w.session.Simulator();
    std::vector<std::string> lines;
    std::vector<QComboBox*> fontSelectors;
    std::multimap<Visible, std::pair<QWidget*, std::function<void()>>> visibility;
    std::function<void(int)> selectOrientation;
    bool settingOrientation = false;
    // The window's busy rule. The engine here waits in the world's own pump, so a test
    // stands for a click that arrives during a wait with WhileWaiting().
    q7::ui::BusyGuard guard{w.pump};
    QWidget window;

    q7::Engine& GetEngine() override { return w.engine; }
    q7::SimPanel& Panel() override { return panel; }
    q7::Prompts& GetPrompts() override { return w.prompts; }
    q7::SimSettings& Settings() override { return w.engine.Settings(); }
    q7::CommandSimulator& Simulator() override { return simulator; }
    q7::ScriptBuffer& Script() override { return w.script; }
    QWidget* Window() override { return &window; }
    void LogLine(std::string_view text) override { lines.emplace_back(text); }
    q7::Transaction Send(const q7::CommandBytes& command, const q7::SendOptions& options) override {
        q7::Transaction t;
        t.outcome = q7::Outcome::Refused;
        Guarded([&] { t = w.engine.sendcmd(command, options, Sink()); });
        return t;
    }
    bool Guarded(const std::function<void()>& handler) {
        if (guard.Run(handler))
            return true;
        LogLine(q7::ui::kBusyRefused);
        return false;
    }
    // Runs `click` as the event pump runs a click while a handler waits for a reply.
    void WhileWaiting(const std::function<void()>& click) {
        Guarded([&] {
            const q7::ui::BusyGuard::InPump pumping(guard);
            click();
        });
    }
    void OnClick(QAbstractButton* button, std::function<void()> handler) override {
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [this, handler = std::move(handler)] { Guarded(handler); });
    }
    int DeviceClass() override { return w.engine.Link().deviceClass; }
    // Refilled as a ROM load refills it.
    void RegisterFontSelector(QComboBox* selector) override {
        selector->clear();
        selector->addItems({"0 - 5x7", "1 - 8x8", "2 - 8x12"});
        selector->setCurrentIndex(0);
        fontSelectors.push_back(selector);
    }
    void RegisterVisibility(Visible rule, QWidget* control,
                            std::function<void()> onHidden) override {
        visibility.emplace(rule, std::pair{control, std::move(onHidden)});
    }
    void RegisterVisibility(q7::ui::VisibilityPredicate, QWidget*, std::function<void()>) override {
    }
    void RegisterRole(q7::ui::ShellRole, QWidget*) override {}
    QWidget* CreateShellGroup(q7::ui::ShellGroup, QWidget* parent) override {
        return new QWidget(parent);
    }
    void RegisterOrientationSelector(std::function<void(int)> select) override {
        selectOrientation = std::move(select);
    }
    bool OrientationBeingSet() const override { return settingOrientation; }
    void PanelGeometryChanged() override {}

    // What the window does when a rule hides its controls.
    void Hide(Visible rule) {
        auto [from, to] = visibility.equal_range(rule);
        for (auto it = from; it != to; ++it) {
            it->second.first->hide();
            if (it->second.second)
                it->second.second();
        }
    }
};

// A test's tab pages on a FakePanelContext, and finding and working their controls by
// object name. The pages are never shown, so a simulated mouse click could miss a radio
// button's caption; click() emits the same clicked() a user's click does.
struct PanelTabs {
    std::unique_ptr<FakePanelContext> ctx = std::make_unique<FakePanelContext>();

    template <typename T = QWidget> T* Find(const char* name) const {
        T* found = ctx->window.findChild<T*>(name);
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    void Click(const char* name) const { Find<QAbstractButton>(name)->click(); }
    void Spin(const char* name, int value) const { Find<QSpinBox>(name)->setValue(value); }
    QString LastLine() const {
        return ctx->lines.empty() ? QString() : QString::fromStdString(ctx->lines.back());
    }
};
