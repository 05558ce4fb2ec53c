#pragma once
// Helpers the two metafile readers share; not for other callers.

#include "pictures/Metafile.h"

#include <cstddef>
#include <span>
#include <string>

namespace q7 {

// The header and colour table of a DIB that lies in one piece with its bits; 0 when
// the header is not one we know.
std::size_t DibHeaderAndTableSize(std::span<const Byte> bytes);
Result<Picture> DecodePackedDib(std::span<const Byte> bytes);
// A COLORREF (0x00BBGGRR).
PcColor ColorRef(std::uint32_t value);
// Text up to its first NUL.
std::string Latin1ToUtf8(std::span<const Byte> bytes);
std::string Utf16ToUtf8(std::span<const Byte> bytes, bool stopAtNul);
// Sets the record's source rectangle in the bitmap's rows from the top, cut to the
// bitmap. fromBottom: y counts rows from the bottom (the source of a bottom-up DIB).
// Values of any size are taken; nothing overflows.
void SetBitmapSource(MfRecord& record, std::int64_t x, std::int64_t y, std::int64_t width,
                     std::int64_t height, bool fromBottom);
// The records that put something on the picture.
bool IsDrawing(MfKind kind);

// Counts what the records read so far ask for against the kMetafileMax limits.
class MetafileBudget {
  public:
    // False once the budget is spent (by this record or before): the reader stops.
    bool Take(const MfRecord& record);
    bool Spent() const { return !m_message.empty(); }
    // Why the metafile is refused, once spent.
    const std::string& Message() const { return m_message; }

  private:
    std::size_t m_records = 0;
    std::size_t m_points = 0;
    std::uint64_t m_pixels = 0;
    std::string m_message;
};

} // namespace q7
