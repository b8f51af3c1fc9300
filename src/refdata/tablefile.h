#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(_WIN32)
#include <filesystem>
#include <fstream>
#endif

namespace hrg {

// One table file opened for reading, or why it could not be. Only a regular
// file is opened: a FIFO, a device, a directory or a socket in its place is
// refused before it is opened, so that nothing waits for a writer or reads
// without end. Move-only; the file is closed with the object.
class TableFile {
 public:
  TableFile() = default;
  ~TableFile();
  TableFile(TableFile&& other) noexcept;
  TableFile& operator=(TableFile&& other) noexcept;
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  bool isOpen() const;
  // The file's name within its folder, as problems name it.
  const std::string& name() const { return name_; }
  // Why the file is not open, or why reading it failed: a sentence that names
  // the file ("Lists.csv.enc is a FIFO, not a regular file"). Empty when not.
  const std::string& problem() const { return problem_; }
  // True when there is nothing under the name (or only a broken link).
  bool missing() const { return missing_; }
  // The size in bytes when the file was opened.
  uint64_t size() const { return size_; }

  // Reads up to `size` bytes; fewer only at the end of the file or on a read
  // error, which problem() then describes. Reads nothing once it has failed.
  size_t Read(char* buffer, size_t size);

 private:
  friend class TableFolder;

  void Fail(std::string problem, bool missing = false);

  std::string name_;
  std::string problem_;
  bool missing_ = false;
  uint64_t size_ = 0;
#if defined(_WIN32)
  std::ifstream stream_;
#else
  int descriptor_ = -1;
#endif
};

// The folder of a set of table files, resolved once: every file opened
// through one TableFolder comes from the same folder, even when its path is
// switched to another folder in the meantime (a symbolic link swapped for a
// new release). Files rewritten in place while they are read are not
// guarded against.
//
// `prefix` is the directory string of ReferenceData::Load: everything up to
// its last path separator names the folder (the current one when there is
// none), and the rest is put in front of every file name, so that Open(name)
// opens `prefix + name` as a plain concatenation would.
//
// On POSIX systems the folder is opened once and each file is opened
// relative to that handle (openat). On Windows the folder's path is made
// canonical once (links and junctions resolved) and each file opened by that
// path; a folder renamed or replaced during the preparation is not noticed.
class TableFolder {
 public:
  explicit TableFolder(const std::string& prefix);
  ~TableFolder();
  // Owns the folder handle.
  TableFolder(const TableFolder&) = delete;
  TableFolder& operator=(const TableFolder&) = delete;

  // Why the folder cannot be opened; empty when it is open. Every file opened
  // through a folder that is not open fails with this reason.
  const std::string& problem() const { return problem_; }

  // The file `prefix + fileName`.
  TableFile Open(std::string_view fileName) const;

 private:
  // A file of that name, failed already when the name is empty or the folder
  // is not open.
  TableFile Named(std::string_view fileName) const;

  std::string folderName_;
  std::string namePrefix_;
  std::string problem_;
  bool folderMissing_ = false;
#if defined(_WIN32)
  std::filesystem::path folder_;
#else
  int descriptor_ = -1;
#endif
};

// Opens the one file at `path`, with the checks of TableFolder::Open.
TableFile OpenTableFile(const std::string& path);

}  // namespace hrg
