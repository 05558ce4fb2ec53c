#pragma once
// The prompts the window and its core use: the platform's, with the window told while
// a file dialog is up (its "Stop" would otherwise end a wait behind the dialog, and the
// user is choosing a file, not stopping anything).

#include "link/Services.h"

#include <functional>

namespace q7::ui {

class WindowPrompts final : public Prompts {
  public:
    explicit WindowPrompts(Prompts& inner) : m_inner(inner) {}

    // Called with true before a file dialog opens and false after it closed.
    void OnFileDialog(std::function<void(bool open)> notify) { m_notify = std::move(notify); }

    void Message(std::string_view text) override { m_inner.Message(text); }
    bool Question(std::string_view text) override { return m_inner.Question(text); }
    bool QuestionDefaultNo(std::string_view text) override {
        return m_inner.QuestionDefaultNo(text);
    }
    std::optional<std::string> OpenFile(std::string_view title, const FileFilters& filters,
                                        const std::string& folder) override;
    std::optional<std::string> SaveFile(std::string_view title, const FileFilter& filter,
                                        const std::string& folder,
                                        bool confirmOverwrite) override;
    std::optional<PcColor> ChooseColor(PcColor initial) override {
        return m_inner.ChooseColor(initial);
    }
    void SetBusy(bool busy) override { m_inner.SetBusy(busy); }

  private:
    // Tells the window for the life of one dialog; dialogs do not nest, but a count
    // keeps it right if one ever did.
    class DialogScope;

    Prompts& m_inner;
    std::function<void(bool)> m_notify;
    int m_open = 0;
};

} // namespace q7::ui
