#pragma once
// The builders of the 14 tab pages, one file each: src/ui/panels/<Name>Panel.cpp.
// Each receives its empty page (object name "Tab<Name>") and fills it.

class QWidget;

namespace q7::ui {

class PanelContext;

void BuildGeneralTab(QWidget* page, PanelContext& ctx);              // "General"
void BuildGraphicsPt1Tab(QWidget* page, PanelContext& ctx);          // "Graphics Pt1"
void BuildGraphicsPt2Tab(QWidget* page, PanelContext& ctx);          // "Graphics Pt2"
void BuildTextFunctionsTab(QWidget* page, PanelContext& ctx);        // "Text Functions"
void BuildFatTab(QWidget* page, PanelContext& ctx);                  // "Fat"
void BuildIOTab(QWidget* page, PanelContext& ctx);                   // "I/O"
void BuildRawSDTab(QWidget* page, PanelContext& ctx);                // "Raw SD"
void BuildScriptCommandsTab(QWidget* page, PanelContext& ctx);       // "Script Commands"
void BuildSoundTab(QWidget* page, PanelContext& ctx);                // "Sound"
void BuildTestsTab(QWidget* page, PanelContext& ctx);                // "Tests"
void BuildTouchTab(QWidget* page, PanelContext& ctx);                // "Touch"
void BuildDollarCommandsTab(QWidget* page, PanelContext& ctx);       // "$ Commands"
void BuildVariableManipulationTab(QWidget* page, PanelContext& ctx); // "Variable Manipulation"
void BuildVariableOutputTab(QWidget* page, PanelContext& ctx);       // "Variable Output"

struct TabInfo {
    const char* caption;
    const char* name; // page object name is "Tab" + name
    void (*build)(QWidget*, PanelContext&);
};

// In the order the window shows them.
inline constexpr TabInfo kTabs[] = {
    {"General", "General", &BuildGeneralTab},
    {"Graphics Pt1", "GraphicsPt1", &BuildGraphicsPt1Tab},
    {"Graphics Pt2", "GraphicsPt2", &BuildGraphicsPt2Tab},
    {"Text Functions", "TextFunctions", &BuildTextFunctionsTab},
    {"Fat", "Fat", &BuildFatTab},
    {"I/O", "IO", &BuildIOTab},
    {"Raw SD", "RawSD", &BuildRawSDTab},
    {"Script Commands", "ScriptCommands", &BuildScriptCommandsTab},
    {"Sound", "Sound", &BuildSoundTab},
    {"Tests", "Tests", &BuildTestsTab},
    {"Touch", "Touch", &BuildTouchTab},
    {"$ Commands", "DollarCommands", &BuildDollarCommandsTab},
    {"Variable Manipulation", "VariableManipulation", &BuildVariableManipulationTab},
    {"Variable Output", "VariableOutput", &BuildVariableOutputTab},
};

} // namespace q7::ui
