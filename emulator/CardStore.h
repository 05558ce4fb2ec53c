#pragma once
// Where the module's card keeps its raw sectors and its FAT files: in memory for one run,
// or in a folder that outlives the emulator (a sparse image of the sectors beside one
// file per card file). Both compare file names without regard to case, as the card does.

#include "link/Bytes.h"
#include "link/Result.h"
#include "protocol/ModuleConstants.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace q7emu {

using q7::Byte;
using q7::ByteString;

using Sector = std::array<Byte, q7::kSectorBytes>;

// Every sector a three-byte address reaches.
inline constexpr std::uint32_t kAddressableSectors = 1u << 24;
// The largest card file the emulator holds (in memory, while it goes over the line).
inline constexpr std::size_t kMaxFileBytes = 16u << 20;

// A file name as it came from the line is refused (empty, over 255 bytes, "." or "..", a
// path separator or a control byte, or one of the names the folder store keeps for
// itself) before any file operation sees it.
bool IsAcceptableFileName(std::string_view name);

bool SameFileName(std::string_view a, std::string_view b);

class CardStore {
  public:
    virtual ~CardStore() = default;

    // Sectors never written read as zeros. False/none when the medium fails.
    virtual std::optional<Sector> ReadSector(std::uint32_t sector) = 0;
    virtual bool WriteSector(std::uint32_t sector, const Sector& data) = 0;

    // Names are checked by the caller (IsAcceptableFileName); lookup ignores case. A file
    // that cannot be read (missing, or in a folder a symlink or other non-file) is none.
    virtual std::optional<ByteString> ReadFile(std::string_view name) = 0;
    // Replaces a file whose name matches without regard to case; false when it cannot.
    virtual bool WriteFile(std::string_view name, const ByteString& data) = 0;
    virtual bool EraseFile(std::string_view name) = 0;
    // True when the name is taken by something that is not a plain file (a symlink or a
    // folder in a folder card) or by a file over kMaxFileBytes: every command on it is
    // refused.
    virtual bool Refuses(std::string_view) { return false; }
    // The names of the files, sorted.
    virtual std::vector<std::string> FileNames() = 0;
};

class MemoryCard : public CardStore {
  public:
    std::optional<Sector> ReadSector(std::uint32_t sector) override;
    bool WriteSector(std::uint32_t sector, const Sector& data) override;
    std::optional<ByteString> ReadFile(std::string_view name) override;
    bool WriteFile(std::string_view name, const ByteString& data) override;
    bool EraseFile(std::string_view name) override;
    std::vector<std::string> FileNames() override;

  private:
    std::map<std::string, ByteString>::iterator Find(std::string_view name);

    std::map<std::uint32_t, Sector> m_sectors;
    std::map<std::string, ByteString> m_files;
};

// The card in a folder, kept between runs. Every file operation is relative to the
// folder's descriptor and never follows a symlink, so no name can reach outside it.
class FolderCard : public CardStore {
  public:
    // The sector image's name inside the folder; the folder store's own files start with
    // this prefix and are neither listed nor accepted as card file names.
    static constexpr std::string_view kReservedPrefix = ".q7card";
    static constexpr std::string_view kImageName = ".q7card-sectors.img";

    // Creates the folder when missing; none, with error set, when it cannot be used.
    static q7::Result<std::unique_ptr<FolderCard>> Open(const std::string& folder);
    ~FolderCard() override;
    FolderCard(const FolderCard&) = delete;
    FolderCard& operator=(const FolderCard&) = delete;

    std::optional<Sector> ReadSector(std::uint32_t sector) override;
    bool WriteSector(std::uint32_t sector, const Sector& data) override;
    std::optional<ByteString> ReadFile(std::string_view name) override;
    bool WriteFile(std::string_view name, const ByteString& data) override;
    bool EraseFile(std::string_view name) override;
    bool Refuses(std::string_view name) override;
    std::vector<std::string> FileNames() override;

  private:
    FolderCard(int folder, int image) : m_folder(folder), m_image(image) {}
    // The folder entry that matches name without regard to case, if any.
    std::optional<std::string> Lookup(std::string_view name);
    // True when the entry is a regular file (not a symlink, folder or device).
    bool IsPlainFile(const std::string& entry);

    int m_folder = -1;
    int m_image = -1;
    unsigned m_tempCounter = 0;
};

} // namespace q7emu
