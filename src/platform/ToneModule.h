#pragma once
// The speaker's tone output as a module loaded on the first note, so that a program
// that may play notes (the runner) loads the sound libraries only when it does. Without
// the module, or when it fails to load, notes are silent and still last their time.

#include "platform/LoadedModule.h"
#include "sim/ToneGenerator.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace q7 {

// The module's file name and its one entry point, extern "C": returns a new tone
// output the caller owns and deletes through its virtual destructor.
inline constexpr const char* kToneModuleFile = "libq7tone.so";
inline constexpr const char* kToneModuleEntry = "q7_make_tone_output";

class LoadedToneOutput : public ToneGenerator {
  public:
    // `folders`: where the module is looked for, in order, each ending in a separator.
    explicit LoadedToneOutput(std::vector<std::string> folders);
    ~LoadedToneOutput() override;
    LoadedToneOutput(const LoadedToneOutput&) = delete;
    LoadedToneOutput& operator=(const LoadedToneOutput&) = delete;

    void Tone(int frequencyHz, int ms) override;

    // Why the speaker is silent (empty while it is not, or before the first note).
    const std::string& LoadError() const { return m_error; }

  private:
    void Load();

    std::vector<std::string> m_folders;
    bool m_tried = false;
    std::optional<LoadedModule> m_module;
    std::unique_ptr<ToneGenerator> m_output;
    std::string m_error;
};

} // namespace q7
