/*
 * Declares the dialog-backed prompts, whose only state is the window that dialogs attach to and
 * the nesting depth of busy requests.
 */
#pragma once
// The prompts service on Qt dialogs. Every dialog is modal to the given parent window.

#include "link/Services.h"

#include <QPointer>
#include <QWidget>

namespace q7 {

class QtPrompts : public Prompts {
  public:
    explicit QtPrompts(QWidget* parent = nullptr) : m_parent(parent) {}
    // Affects dialogs opened from now on; null leaves them without a parent.
    void SetParent(QWidget* parent) { m_parent = parent; }

    void Message(std::string_view text) override;
    bool Question(std::string_view text) override;
    bool QuestionDefaultNo(std::string_view text) override;
    std::optional<std::string> OpenFile(std::string_view title, const FileFilters& filters,
                                        const std::string& folder) override;
    std::optional<std::string> SaveFile(std::string_view title, const FileFilter& filter,
                                        const std::string& folder, bool confirmOverwrite) override;
    std::optional<PcColor> ChooseColor(PcColor initial) override;
    void SetBusy(bool busy) override;

  private:
    // Not owned; the QPointer turns null when the window is destroyed, so later dialogs open
    // parentless instead of using a dangling pointer.
    QPointer<QWidget> m_parent;
    int m_busyDepth = 0;
};

} // namespace q7
