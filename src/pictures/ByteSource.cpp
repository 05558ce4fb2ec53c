#include "pictures/ByteSource.h"

#include "link/WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace q7 {

std::size_t MemoryByteSource::ReadAt(std::uint64_t offset, std::span<Byte> out) {
    if (offset >= m_bytes.size())
        return 0;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), m_bytes.size() - offset));
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
    return n;
}

Result<std::unique_ptr<FileByteSource>> FileByteSource::Open(const std::string& path) {
    // A folder, a device or a pipe is refused before it is opened (opening a pipe
    // would wait for a writer). The file is read in place, never whole: no size limit.
    if (const Status regular = CheckRegularFile(path); !regular)
        return Fail(regular.Message());
    auto source = std::unique_ptr<FileByteSource>(new FileByteSource);
    source->m_file.open(path, std::ios::binary);
    if (!source->m_file)
        return Fail("Cannot read " + path + ": " + std::strerror(errno));
    source->m_file.seekg(0, std::ios::end);
    const std::streamoff end = source->m_file.tellg();
    if (end < 0)
        return Fail("Cannot read " + path + ": its size cannot be found");
    source->m_size = static_cast<std::uint64_t>(end);
    return source;
}

std::size_t FileByteSource::ReadAt(std::uint64_t offset, std::span<Byte> out) {
    if (offset >= m_size || out.empty())
        return 0;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), m_size - offset));
    m_file.clear();
    m_file.seekg(static_cast<std::streamoff>(offset));
    m_file.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
    const std::streamsize got = m_file.gcount();
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

} // namespace q7
