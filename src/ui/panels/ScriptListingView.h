#pragma once
// The loaded script's listing on the "Script Commands" tab, one row per command, with the
// command at the next position marked while the script runs, steps or waits.

#include "script/ScriptBuffer.h"

#include <QListWidget>

#include <cstdint>
#include <utility>
#include <vector>

namespace q7::ui {

class ScriptListingView : public QListWidget {
  public:
    explicit ScriptListingView(QWidget* parent = nullptr);

    // Lists script.loaded again after a load or a change of device class; marks the row
    // of nextPos - 1 unless no script is loaded. A long script shows its first kMaxRows
    // lines and a last row that says how many more there are (the runner's --list prints
    // them all): a list item costs some hundred bytes, a script may hold millions.
    static constexpr std::size_t kMaxRows = 10000;
    void Show(const ScriptBuffer& script, int deviceClass);
    // The row marked, or -1.
    int MarkedRow() const { return m_marked; }

  private:
    void Mark(int row);

    std::uint64_t m_loadCount = 0;
    int m_class = -1;
    // The rows that have an address, by address (rising), with their row.
    std::vector<std::pair<long, int>> m_addressRows;
    std::vector<QString> m_rowText;
    int m_marked = -1;
};

} // namespace q7::ui
