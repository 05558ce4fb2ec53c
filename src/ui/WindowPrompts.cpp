#include "ui/WindowPrompts.h"

namespace q7::ui {

class WindowPrompts::DialogScope {
  public:
    explicit DialogScope(WindowPrompts& prompts) : m_prompts(prompts) {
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
    return m_inner.OpenFile(title, filters, folder);
}

std::optional<std::string> WindowPrompts::SaveFile(std::string_view title,
                                                   const FileFilter& filter,
                                                   const std::string& folder,
                                                   bool confirmOverwrite) {
    const DialogScope scope(*this);
    return m_inner.SaveFile(title, filter, folder, confirmOverwrite);
}

} // namespace q7::ui
