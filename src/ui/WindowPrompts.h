#pragma once
// The prompts the window and its core use: the platform's, with the window told while
// a file dialog is up (its "Stop" would otherwise end a wait behind the dialog, and the
// user is choosing a file, not stopping anything), and each file dialog starting in the
// folder the user last chose a file in for the same purpose (its title), this run or,
// with a configuration folder, an earlier one. The first time it starts where the
// caller says.

#include "link/Services.h"

#include <QString>

#include <functional>
#include <map>

namespace q7::ui {

class WindowMemory;

class WindowPrompts final : public Prompts {
  public:
    explicit WindowPrompts(Prompts& inner) : m_inner(inner) {}

    // Called with true before a file dialog opens and false after it closed.
    void OnFileDialog(std::function<void(bool open)> notify) { m_notify = std::move(notify); }
    // Where the folders are kept between runs (nullptr: this run only).
    void RememberFoldersIn(WindowMemory* memory) { m_memory = memory; }

    void Message(std::string_view text) override { m_inner.Message(text); }
    bool Question(std::string_view text) override { return m_inner.Question(text); }
    bool QuestionDefaultNo(std::string_view text) override {
        return m_inner.QuestionDefaultNo(text);
    }
    std::optional<std::string> OpenFile(std::string_view title, const FileFilters& filters,
                                        const std::string& folder) override;
    std::optional<std::string> SaveFile(std::string_view title, const FileFilter& filter,
                                        const std::string& folder, bool confirmOverwrite) override;
    std::optional<PcColor> ChooseColor(PcColor initial) override {
        return m_inner.ChooseColor(initial);
    }
    void SetBusy(bool busy) override { m_inner.SetBusy(busy); }

  private:
    // Tells the window for the life of one dialog; dialogs do not nest, but a count
    // keeps it right if one ever did.
    class DialogScope;

    std::string StartFolder(std::string_view title, const std::string& fallback) const;
    void Chosen(std::string_view title, const std::optional<std::string>& path);

    Prompts& m_inner;
    std::function<void(bool)> m_notify;
    int m_open = 0;
    WindowMemory* m_memory = nullptr;
    std::map<QString, std::string> m_folders; // by key, this run's choices
};

} // namespace q7::ui
