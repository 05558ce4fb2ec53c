#pragma once
// The main window's side of a tab panel, on fakes: a tab built on a page of `window`
// sends through an engine in No Display mode (or to the fake port once a test opens
// it), logs into `lines` and registers its controls into plain lists a test reads.

#include "q7test/Fakes.h"
#include "sim/CommandSimulator.h"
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
    bool busy = false;
    int refused = 0; // handlers refused because another one was running
    QWidget window;

    q7::Engine& GetEngine() override { return w.engine; }
    q7::SimPanel& Panel() override { return panel; }
    q7::RomImage& Rom() override { return rom; }
    q7::Prompts& GetPrompts() override { return w.prompts; }
    q7::SimSettings& Settings() override { return w.engine.Settings(); }
    q7::CommandSimulator& Simulator() override { return simulator; }
    q7::ScriptBuffer& Script() override { return w.script; }
    QWidget* Window() override { return &window; }
    void LogLine(std::string_view text) override { lines.emplace_back(text); }
    // Refused while busy, except for the handler that owns the running operation.
    q7::Transaction Send(const q7::CommandBytes& command, const q7::SendOptions& options) override {
        if (busy && !m_inHandler) {
            q7::Transaction refused;
            refused.outcome = q7::Outcome::Refused;
            return refused;
        }
        return w.engine.sendcmd(command, options, Sink());
    }
    bool Guarded(const std::function<void()>& handler) override {
        if (busy) {
            ++refused;
            return false;
        }
        busy = m_inHandler = true;
        handler();
        busy = m_inHandler = false;
        return true;
    }
    void OnClick(QAbstractButton* button, std::function<void()> handler) override {
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [this, handler] { Guarded(handler); });
    }
    bool Busy() const override { return busy; }
    int DeviceClass() override { return w.engine.Link().deviceClass; }
    int DeviceType() override { return w.engine.Link().deviceType; }
    const q7::DeviceCapabilities& Capabilities() const override { return m_caps; }
    bool Extended() const override { return false; }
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

  private:
    q7::DeviceCapabilities m_caps;
    bool m_inHandler = false;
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
