/*
 * Wraps another Prompts so that each file dialog opens in the folder last used under the same
 * title. OpenFile and SaveFile run the same sequence: a DialogScope reports the dialog,
 * StartFolder picks the folder, the inner prompts ask, and Chosen stores the folder of the answer.
 * This run's folders are in m_folders; a WindowMemory, when set, gets them too.
 */
#include "ui/WindowPrompts.h"

#include "ui/WindowMemory.h"

#include <filesystem>

namespace q7::ui {

namespace {

// The settings key of a dialog's title: letters and digits, the rest as '_'.
QString FolderKey(std::string_view title) {
    // "Save as..." becomes Folders/Save_as___, so titles that differ only in punctuation share one
    // folder.
    QString key = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    for (QChar& c : key)
        if (!c.isLetterOrNumber())
            c = '_';
    return "Folders/" + key;
}

} // namespace

std::string WindowPrompts::StartFolder(std::string_view title, const std::string& fallback) const {
    const QString key = FolderKey(title);
    if (const auto it = m_folders.find(key); it != m_folders.end())
        return it->second;
    if (m_memory) {
        const QString kept = m_memory->Value(key).toString();
        // A folder that has gone since is no better a start than the caller's.
        std::error_code ec;
        // With an error_code, is_directory answers false for a path it cannot examine instead of
        // throwing.
        if (!kept.isEmpty() && std::filesystem::is_directory(kept.toStdString(), ec))
            return kept.toStdString();
    }
    return fallback;
}

void WindowPrompts::Chosen(std::string_view title, const std::optional<std::string>& path) {
    // A cancelled dialog leaves the remembered folder as it was.
    if (!path || path->empty())
        return;
    // "/home/a/x.bin" is kept as "/home/a/"; a bare file name has no parent folder and changes
    // nothing.
    std::string folder = std::filesystem::path(*path).parent_path().string();
    if (folder.empty())
        return;
    if (folder.back() != '/')
        folder += '/';
    const QString key = FolderKey(title);
    m_folders[key] = folder;
    if (m_memory)
        m_memory->SetValue(key, QString::fromStdString(folder));
}

class WindowPrompts::DialogScope {
  public:
    explicit DialogScope(WindowPrompts& prompts) : m_prompts(prompts) {
        // Only the step from 0 to 1 notifies, and the destructor answers on the step back to 0,
        // also when the dialog throws.
        if (m_prompts.m_open++ == 0 && m_prompts.m_notify)
            m_prompts.m_notify(true);
    }
    ~DialogScope() {
        if (--m_prompts.m_open == 0 && m_prompts.m_notify)
            m_prompts.m_notify(false);
    }
    DialogScope(const DialogScope&) = delete;
    DialogScope& operator=(const DialogScope&) = delete;

  private:
    WindowPrompts& m_prompts;
};

std::optional<std::string> WindowPrompts::OpenFile(std::string_view title,
                                                   const FileFilters& filters,
                                                   const std::string& folder) {
    const DialogScope scope(*this);
    auto chosen = m_inner.OpenFile(title, filters, StartFolder(title, folder));
    Chosen(title, chosen);
    return chosen;
}

std::optional<std::string> WindowPrompts::SaveFile(std::string_view title, const FileFilter& filter,
                                                   const std::string& folder,
                                                   bool confirmOverwrite) {
    const DialogScope scope(*this);
    auto chosen = m_inner.SaveFile(title, filter, StartFolder(title, folder), confirmOverwrite);
    Chosen(title, chosen);
    return chosen;
}

} // namespace q7::ui
