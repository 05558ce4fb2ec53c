/*
 * Gives a test its own folder for as long as the object lives. The constructor creates it, the
 * member functions build paths from m_path, and the destructor deletes the tree. Read and Write
 * are static and take full paths, so names inside the folder go through File first.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "link/Bytes.h"

namespace q7test {

class TempDir {
  public:
    // Two random numbers in the name keep test processes running side by side out of each other's
    // folders.
    TempDir() {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() /
                 ("q7-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        // The error code keeps a failed removal from throwing out of the destructor, which would
        // end the test program.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // A copy would share the path, and whichever object died first would delete the folder under
    // the other.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

    // Writes name inside the folder; returns its path.
    std::string WriteFile(const std::string& name, const q7::ByteString& bytes) const {
        const std::string path = File(name);
        Write(path, bytes);
        return path;
    }
    // The names of what the folder holds, sorted.
    std::vector<std::string> Files() const {
        // Directory iteration has no fixed order, hence the sort. Subfolders are listed by name
        // but not entered.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A file that cannot be opened reads as empty, so a test that must tell missing from empty has
    // to check existence itself.
    static q7::ByteString Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return q7::ByteString(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const std::string& path, const q7::ByteString& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

  private:
    std::filesystem::path m_path;
};

} // namespace q7test
